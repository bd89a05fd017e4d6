// What a save keeps of the file it replaces, for the data file and the settings file alike.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "retainer/config.hpp"
#include "retainer/data_store.hpp"
#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

namespace fs = std::filesystem;

// A save keeps the permission bits the user gave the file (through a link: the file it leads
// to), whatever the umask.
TEST(SavedFiles, KeepThePermissionBitsOfTheFileTheyReplace) {
  TempEnv env;
  struct Kind {
    const char* name;
    fs::path file;
    std::function<bool()> change_and_save;  // true when the save succeeded and reads back
  };
  const Kind kinds[] = {
      {"data file", env.data_home() / "vellamorth" / "vellamorth_data.json",
       [] {
         DataStore store = DataStore::load();
         store.data.clients.emplace_back().id = "a";
         return store.save().ok() && DataStore::load().data.clients.size() == 1;
       }},
      {"settings file", env.config_home() / "vellamorth" / "vellamorth_config.json",
       [] {
         Config c = Config::load();
         c.consultant_name = "Bea";
         return Config::save(c).ok() && Config::load().consultant_name == "Bea";
       }},
  };
  const mode_t old = ::umask(022);
  for (const Kind& kind : kinds) {
    for (const bool through_link : {false, true}) {
      for (const mode_t mode : {0600, 0640}) {
        SCOPED_TRACE(fmt::format("{} {:o}{}", kind.name, mode, through_link ? " through a link" : ""));
        fs::remove_all(kind.file.parent_path());
        fs::create_directories(kind.file.parent_path());
        const fs::path real = through_link ? env.path() / "synced.json" : kind.file;
        std::ofstream(real) << "{}";
        if (through_link) fs::create_symlink(real, kind.file);
        ASSERT_EQ(::chmod(real.c_str(), mode), 0);
        EXPECT_TRUE(kind.change_and_save());
        struct stat st {};
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(fs::is_symlink(kind.file), through_link);
      }
    }
  }
  ::umask(old);
}

}  // namespace
}  // namespace vellamorth::retainer
