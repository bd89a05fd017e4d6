#include "core/instance_lock.hpp"

#include <gtest/gtest.h>

#include "test_env.hpp"

namespace vellamorth::core {
namespace {

TEST(InstanceLock, OneHolderPerDataFolder) {
  TempEnv env;
  const auto folder = env.data_home() / "vellamorth";
  {
    InstanceLock first;
    ASSERT_TRUE(first.try_acquire(folder));
    EXPECT_TRUE(first.held());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Nothing is written into the folder for the lock.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    InstanceLock second;
    EXPECT_FALSE(second.try_acquire(folder));
    EXPECT_FALSE(second.held());
    // Another folder is another lock.
    InstanceLock elsewhere;
    EXPECT_TRUE(elsewhere.try_acquire(env.data_home() / "vellamorth2"));
  }
  InstanceLock after;
  EXPECT_TRUE(after.try_acquire(folder));
}

}  // namespace
}  // namespace vellamorth::core
