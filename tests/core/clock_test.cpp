#include "core/clock.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "test_env.hpp"

namespace vellamorth::core {
namespace {

using namespace std::chrono;

TEST(Clock, ScopedClockFixesNowAndRestoresIt) {
  test::TempEnv env;
  const TimePoint t0 = sys_days{2026y / 12 / 21} + 20h + 30min;
  {
    ScopedClock clock(t0);
    EXPECT_EQ(now(), t0);
    TimePoint seen{};
    std::thread([&] { seen = now(); }).join();  // every thread sees the fixed time
    EXPECT_EQ(seen, t0);

    clock.advance(1500ms);
    EXPECT_EQ(now(), t0 + 1500ms);
    {
      ScopedClock inner(t0 - days{365});
      EXPECT_EQ(now(), t0 - days{365});
    }
    EXPECT_EQ(now(), t0 + 1500ms);
    clock.set(t0 + 1h);
    EXPECT_EQ(now(), t0 + 1h);
    EXPECT_EQ(clock.get(), t0 + 1h);
  }
  // Back on the real clock: well after the fixed time of 2026 would be a test on today's date, so
  // only check that it is no longer the fixed value and moves with the system clock.
  const TimePoint before = system_clock::now();
  const TimePoint real = now();
  EXPECT_GE(real, before);
  EXPECT_NE(real, t0 + 1h);
}

}  // namespace
}  // namespace vellamorth::core
