// The export folder: which one is chosen, and a folder that cannot be created.
#include "retainer/folders.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/fs.hpp"
#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

namespace fs = std::filesystem;

// Each case asks export_dir for a folder and checks both the path returned and that it then exists
// as a directory. An override wins over the setting, and the setting wins over the folders taken
// from the environment.
TEST(ExportDir, Choice) {
  TempEnv env;
  const std::string given = (env.path() / "given").string();
  const std::string setting = (env.path() / "setting").string();
  struct Case {
    std::string setting;
    std::optional<std::string> override_folder;
    fs::path expect;
  };
  const Case cases[] = {
      {setting, "  " + given + " ", given},
      {" " + setting + " ", std::string(" \t"), setting},  // a blank override falls back
      {setting, std::nullopt, setting},
      {"  ", std::string(), env.download_dir()},
  };
  for (const auto& c : cases) {
    auto dir = export_dir(c.setting, c.override_folder);
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_EQ(*dir, c.expect);
    EXPECT_TRUE(fs::is_directory(*dir));
  }
  // The order of these steps matters, since each takes away the source used before it: first the
  // documents folder answers, then, with HOME set to a path this test never creates, only "."
  // remains.
  env.unset("XDG_DOWNLOAD_DIR");
  EXPECT_EQ(*export_dir("", std::nullopt), env.documents_dir());
  env.unset("XDG_DOCUMENTS_DIR");
  env.set("HOME", env.path() / "nohome");
  EXPECT_EQ(*export_dir("", std::nullopt), fs::path("."));
}

TEST(ExportDir, CreationFailure) {
  TempEnv env;
  // A regular file stands where a parent folder is needed, so creating "sub" below it must fail.
  const fs::path file = env.path() / "file";
  ASSERT_TRUE(core::write_file_direct(file, "x"));
  auto dir = export_dir((file / "sub").string(), std::nullopt);
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error(), "Cannot create export folder " + (file / "sub").string() + ": Not a directory (os error 20)");
}

}  // namespace
}  // namespace vellamorth::retainer
