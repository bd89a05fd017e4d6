/*
 * Checks how the home, data, config, cache, download and document folders are found. The lookups
 * read the environment when called, so each test creates a TempEnv, changes variables or writes a
 * user-dirs.dirs file, and then asks again. An absolute XDG path wins. Otherwise data, config and
 * cache fall back to a fixed folder under home, while downloads and documents come from
 * user-dirs.dirs in the config folder and are nullopt without a usable entry.
 */
#include "core/dirs.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "test_env.hpp"

namespace vellamorth::core {
namespace {

namespace fs = std::filesystem;

// An ofstream does not create folders, so the parents are made first.
void write_text(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

TEST(Dirs, FollowTheEnvironmentOnEveryCall) {
  test::TempEnv env;
  EXPECT_EQ(home_dir(), env.home());
  EXPECT_EQ(data_local_dir(), env.data_home());
  EXPECT_EQ(config_dir(), env.config_home());
  EXPECT_EQ(download_dir(), env.download_dir());
  EXPECT_EQ(document_dir(), env.documents_dir());

  // The lookups are expected to return these paths although nothing here creates the folders.
  env.set("HOME", "/elsewhere/home");
  env.set("XDG_DATA_HOME", "/elsewhere/data");
  EXPECT_EQ(home_dir(), fs::path("/elsewhere/home"));
  EXPECT_EQ(data_local_dir(), fs::path("/elsewhere/data"));
}

TEST(Dirs, FallBackToHomeWhenXdgIsUnsetEmptyOrRelative) {
  // The cast gives the braced list one element type, which nullptr beside string literals would
  // not. A tilde path counts as relative, as it does not start with a slash.
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/data", "./data", "~/data"}) {
    SCOPED_TRACE(value ? value : "(unset)");
    test::TempEnv env;
    env.set("XDG_DATA_HOME", value);
    env.set("XDG_CONFIG_HOME", value);
    EXPECT_EQ(data_local_dir(), env.home() / ".local/share");
    EXPECT_EQ(config_dir(), env.home() / ".config");
  }
}

TEST(Dirs, CacheFollowsXdgCacheHomeElseHome) {
  test::TempEnv env;
  EXPECT_EQ(cache_dir(), env.cache_home());
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/cache"}) {
    SCOPED_TRACE(value ? value : "(unset)");
    env.set("XDG_CACHE_HOME", value);
    EXPECT_EQ(cache_dir(), env.home() / ".cache");
  }
  // XDG_CACHE_HOME still holds the relative value from the last round, so the lookup goes on to
  // home.
  env.unset("HOME");
  EXPECT_EQ(cache_dir(), *home_dir() / ".cache");  // the password entry's home, as for the others
}

TEST(Dirs, HomeFallsBackToThePasswordEntry) {
  test::TempEnv env;
  // An empty HOME counts as unset.
  env.set("HOME", "");
  const auto home = home_dir();
  ASSERT_TRUE(home.has_value());  // every test account has a password entry
  EXPECT_FALSE(home->empty());
  EXPECT_NE(*home, env.home());
  EXPECT_EQ(data_local_dir(), env.data_home());  // XDG_DATA_HOME still wins
}

TEST(Dirs, UserDirsFileGivesDownloadsAndDocuments) {
  test::TempEnv env;
  env.unset("XDG_DOWNLOAD_DIR");
  env.unset("XDG_DOCUMENTS_DIR");
  EXPECT_EQ(download_dir(), std::nullopt);  // neither environment nor file
  EXPECT_EQ(document_dir(), std::nullopt);

  // The last entry combines leading spaces, escaped quotes and a CRLF line end: the quotes lose
  // their backslashes and the carriage return must not reach the path.
  write_text(env.config_home() / "user-dirs.dirs",
             "# This file is written by xdg-user-dirs-update\n"
             "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
             "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
             "  XDG_DOCUMENTS_DIR=\"/srv/docs/My \\\"Files\\\"\"\r\n");
  EXPECT_EQ(download_dir(), env.home() / "Downloads");
  EXPECT_EQ(document_dir(), fs::path("/srv/docs/My \"Files\""));

  // The environment wins over the file, but only with an absolute path.
  env.set("XDG_DOWNLOAD_DIR", "/var/dl");
  env.set("XDG_DOCUMENTS_DIR", "relative/docs");
  EXPECT_EQ(download_dir(), fs::path("/var/dl"));
  EXPECT_EQ(document_dir(), fs::path("/srv/docs/My \"Files\""));
}

TEST(Dirs, UserDirsFileEntries) {
  struct Case {
    const char* line;
    std::optional<std::string> expected;  // relative to HOME when not absolute
  };
  // An expected "" stands for home itself, and nullopt for no usable entry.
  const Case cases[] = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", "Downloads"},
      {"XDG_DOWNLOAD_DIR=\"$HOME\"", ""},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Über Neu\"", "Über Neu"},
      {"XDG_DOWNLOAD_DIR=\"/data/dl\"", "/data/dl"},
      {"XDG_DOWNLOAD_DIR=\"Downloads\"", std::nullopt},                     // relative: ignored
      {"XDG_DOWNLOAD_DIR=\"$HOMEDIR/x\"", std::nullopt},                    // not $HOME
      {"XDG_DOWNLOAD_DIR=$HOME/Downloads", std::nullopt},                   // unquoted
      {"#XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", std::nullopt},              // comment
      {"XDG_DOWNLOAD_DIRS=\"$HOME/Downloads\"", std::nullopt},              // other name
      {"XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"", "b"},  // last wins
      {"XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"oops\"", "a"},     // bad line skipped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    test::TempEnv env;
    // Unset because the variable would win over the file under test.
    env.unset("XDG_DOWNLOAD_DIR");
    write_text(env.config_home() / "user-dirs.dirs", std::string(c.line) + "\n");
    std::optional<fs::path> expected;
    if (c.expected) {
      if (!c.expected->empty() && c.expected->front() == '/') {
        expected = fs::path(*c.expected);
      } else {
        // Joining an empty path would add a trailing separator, and /h/ does not compare equal to
        // /h, so home is used as it is.
        expected = c.expected->empty() ? env.home() : env.home() / *c.expected;
      }
    }
    EXPECT_EQ(download_dir(), expected);
  }
}

TEST(Dirs, UserDirsFileIsReadFromTheConfigDir) {
  test::TempEnv env;
  env.unset("XDG_DOWNLOAD_DIR");
  write_text(env.home() / ".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/FromHome\"\n");
  EXPECT_EQ(download_dir(), std::nullopt);  // XDG_CONFIG_HOME points elsewhere
  // Now the config folder falls back to .config under home, so the file written above is found
  // without being written again.
  env.unset("XDG_CONFIG_HOME");
  EXPECT_EQ(download_dir(), env.home() / "FromHome");
}

}  // namespace
}  // namespace vellamorth::core
