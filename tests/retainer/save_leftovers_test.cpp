// The temporary files of cut-short saves, removed by the process that has taken the data folder.
#include "retainer/save_leftovers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/clock.hpp"
#include "fault_env.hpp"
#include "retainer/config.hpp"
#include "retainer/data_store.hpp"
#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SaveLeftoversTest : public testing::Test {
 protected:
  SaveLeftoversTest() {
    fs::create_directories(data);
    fs::create_directories(settings);
    fs::create_directories(synced);
  }

  // A file last changed `age` before the clock's now.
  void leftover(const fs::path& p, std::chrono::system_clock::duration age) {
    std::ofstream(p) << "partial";
    ASSERT_TRUE(test::set_file_time(p, clock.get() - age)) << p;
  }

  TempEnv env;
  core::ScopedClock clock{std::chrono::sys_days{std::chrono::year{2026} / 5 / 20} + 9h};
  fs::path data = env.data_home() / "vellamorth";
  fs::path settings = env.config_home() / "vellamorth";
  fs::path synced = env.path() / "synced";
};

TEST_F(SaveLeftoversTest, TheDataFoldersGoAtOnceTheOthersOnceAMinuteOld) {
  struct Case {
    fs::path file;
    std::chrono::system_clock::duration age;
    bool removed;
  };
  const Case cases[] = {
      // The data folder is locked: no save of the data file can be running.
      {data / "vellamorth_data.json.tmp-0000000001", 0s, true},
      {data / "vellamorth_data.json.tmp-0000000002", 1h, true},
      // The settings folder is not: a save there may still be running.
      {settings / "vellamorth_config.json.tmp-0000000003", 30s, false},
      {settings / "vellamorth_config.json.tmp-0000000004", 2min, true},
      // Where a linked data file lives, no lock of ours reaches either.
      {synced / "mine.json.tmp-0000000005", 30s, false},
      {synced / "mine.json.tmp-0000000006", 2min, true},
      // Other files are left alone, however old.
      {synced / "theirs.json.tmp-0000000007", 1h, false},
      {data / "vellamorth_data.json.unreadable-20260101-000000", 1h, false},
      {settings / "vellamorth.conf.tmp-0000000008", 1h, false},
  };
  std::ofstream(synced / "mine.json") << "{}";
  fs::create_symlink(synced / "mine.json", data / "vellamorth_data.json");
  for (const Case& c : cases) leftover(c.file, c.age);

  remove_save_leftovers(data);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(c.file), !c.removed) << c.file;
  EXPECT_TRUE(fs::is_symlink(data / "vellamorth_data.json"));
  EXPECT_TRUE(fs::exists(synced / "mine.json"));
}

}  // namespace
}  // namespace vellamorth::retainer
