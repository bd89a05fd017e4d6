/*
 * Checks the two UTC text forms of a system_clock time point, RFC 3339 and a compact date and
 * time, against one shared table. cases() builds the rows and expect_all() runs both formatters
 * over them. One test calls it in a plain temporary environment, the other with a German locale
 * and a foreign time zone set, and both expect the same strings.
 */
#include "core/timestamp.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_env.hpp"

namespace vellamorth::core {
namespace {

using namespace std::chrono;

struct Case {
  const char* name;
  system_clock::time_point t;
  std::string rfc3339;
  std::string compact;
};

const sys_seconds kPi = sys_days{2025y / 3 / 14} + 9h + 26min + 53s;

// The fraction takes 0, 3, 6 or 9 digits, the fewest that lose nothing: 120000us gives .120, but
// 589793us gives .589793. The compact form drops the fraction by rounding down, before 1970 too,
// so one nanosecond before the epoch is 19691231-235959 and not 19700101-000000.
std::vector<Case> cases() {
  return {
      {"whole_second", kPi, "2025-03-14T09:26:53+00:00", "20250314-092653"},
      {"half_second", kPi + 500ms, "2025-03-14T09:26:53.500+00:00", "20250314-092653"},
      {"millis", kPi + 1ms, "2025-03-14T09:26:53.001+00:00", "20250314-092653"},
      {"micros", kPi + 589793us, "2025-03-14T09:26:53.589793+00:00", "20250314-092653"},
      {"micros_round_millis", kPi + 120000us, "2025-03-14T09:26:53.120+00:00", "20250314-092653"},
      {"nanos", kPi + 589793238ns, "2025-03-14T09:26:53.589793238+00:00", "20250314-092653"},
      {"one_nano", kPi + 1ns, "2025-03-14T09:26:53.000000001+00:00", "20250314-092653"},
      {"epoch", sys_days{1970y / 1 / 1}, "1970-01-01T00:00:00+00:00", "19700101-000000"},
      {"before_epoch", sys_days{1969y / 12 / 31} + 23h + 59min + 59s + 250ms, "1969-12-31T23:59:59.250+00:00",
       "19691231-235959"},
      {"one_nano_before_epoch", sys_days{1970y / 1 / 1} - 1ns, "1969-12-31T23:59:59.999999999+00:00",
       "19691231-235959"},
      {"long_before", sys_days{1901y / 2 / 3} + 4h + 5min + 6s, "1901-02-03T04:05:06+00:00", "19010203-040506"},
      {"leap_day", sys_days{2024y / 2 / 29} + 23h + 59min + 59s, "2024-02-29T23:59:59+00:00", "20240229-235959"},
      {"set_aside_example", sys_days{2026y / 12 / 21} + 20h + 30min, "2026-12-21T20:30:00+00:00", "20261221-203000"},
  };
}

void expect_all() {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rfc3339_utc(c.t), c.rfc3339);
    EXPECT_EQ(utc_compact(c.t), c.compact);
  }
}

TEST(Timestamp, Formats) {
  test::TempEnv env;
  expect_all();
}

TEST(Timestamp, FormatsUnderGermanLocaleAndForeignTimeZone) {
  test::TempEnv env;
  env.set("TZ", "America/St_Johns");  // no effect expected: all UTC
  VELLAMORTH_WITH_LOCALE(locale, "de_DE.UTF-8");
  expect_all();
}

}  // namespace
}  // namespace vellamorth::core
