/*
 * Checks installing from an AppImage into the home folder: the prompt state, the copied file, icon
 * and launcher entry, the quoting of the Exec line, and the error text of each failing step.
 * InstallerTest gives each test a temporary home, a fake bundle and scripted cache tools, and
 * APPIMAGE then decides what install() copies. The tests read the resulting files back and ask
 * install_prompt_state() again, so what install() writes must also be recognised by the code that
 * reads it. Some tests also need the real desktop-file-validate and gio programs.
 */
#include "desktop/installer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "desktop/stand_ins.hpp"
#include "resources/icons.hpp"
#include "test_env.hpp"

namespace vellamorth::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::put;
using test::slurp;
using testing::ElementsAre;

// The mask drops the file type bits and keeps the permission, set-id and sticky bits. st starts
// zeroed, so a path that cannot be read gives mode 0 and fails a comparison with 0755.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Runs desktop-file-validate on the file: its errors and warnings, or nothing when the entry is
// valid. Its hints (such as two main categories, which the entry has on purpose) are no fault.
std::string validate(const fs::path& entry) {
  auto run = run_program({"desktop-file-validate", entry.string()}, Output::Capture, 20s);
  // A validator that cannot start returns its error text, so a comparison with "" fails instead of
  // passing unchecked.
  if (!run) return run.error();
  // Keeps a failed or timed-out run visible even if it printed nothing, or nothing but hints.
  std::string complaints = run->succeeded ? "" : "failed\n";
  std::istringstream lines(run->out + run->err);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(": hint: ") == std::string::npos) complaints += line + "\n";
  }
  return complaints;
}

class InstallerTest : public testing::Test {
 protected:
  // APPIMAGE is unset so that a value from the surrounding session cannot change the prompt state.
  // The cache tools are replaced by scripts that record their calls. The bundle is made
  // non-executable, so a mode of 0755 on the installed copy must come from install().
  InstallerTest() {
    env.unset("APPIMAGE");
    stand_ins.add("update-desktop-database");
    stand_ins.add("gtk-update-icon-cache");
    put(bundle, "the AppImage's bytes");
    ::chmod(bundle.c_str(), 0644);
  }

  fs::path home() const { return env.home(); }
  fs::path installed() const { return home() / ".local/bin/vellamorth.AppImage"; }
  fs::path entry() const { return home() / ".local/share/applications/vellamorth.desktop"; }
  fs::path icon() const { return home() / ".local/share/icons/hicolor/256x256/apps/vellamorth.png"; }
  fs::path marker() const { return env.config_home() / "vellamorth/.install_skipped"; }

  void write_entry(const std::string& text) const {
    // put() does not create folders and reports no error, so without this the entry would silently
    // not be written.
    fs::create_directories(entry().parent_path());
    put(entry(), text);
  }

  // Declaration order matters here: stand_ins and bundle are both initialised from env.
  TempEnv env;
  test::StandIns stand_ins{env};
  fs::path bundle = env.download_dir() / "Vellamorth-0.1.0.AppImage";
};

TEST_F(InstallerTest, PathsFollowTheHomeAndConfigurationFolders) {
  EXPECT_EQ(installer::installed_bin(), installed());
  EXPECT_EQ(installer::desktop_file(), entry());
  EXPECT_EQ(installer::skip_marker(), marker());
  EXPECT_FALSE(fs::exists(home() / ".local"));  // naming them creates nothing
}

// The rows fix an order of precedence. An Exec line that names the installed file gives
// "installed", whatever APPIMAGE and the marker say. Otherwise a missing or non-UTF-8 APPIMAGE
// gives "skipped". With APPIMAGE set, an entry that does not match gives "repair" even if the
// marker exists; with no entry, the marker gives "skipped" and its absence "prompt".
TEST_F(InstallerTest, TheStateComesFromTheEntryTheMarkerAndAppImage) {
  const std::string exec = "Exec=" + installed().string();
  struct Case {
    const char* name;
    std::optional<std::string> appimage;
    std::optional<std::string> entry;
    bool marker;
    const char* state;
  } cases[] = {
      {"nothing", std::nullopt, std::nullopt, false, "skipped"},
      {"first start from an AppImage", "/somewhere/app", std::nullopt, false, "prompt"},
      {"APPIMAGE empty", "", std::nullopt, false, "prompt"},
      {"APPIMAGE not UTF-8", "/d/\xff", std::nullopt, false, "skipped"},
      {"declined", "/somewhere/app", std::nullopt, true, "skipped"},
      {"installed, from elsewhere", "/somewhere/app", "[Desktop Entry]\n" + exec + "\n", false, "installed"},
      {"installed, no AppImage", std::nullopt, "[Desktop Entry]\n" + exec + "\n", false, "installed"},
      {"installed whatever the marker", "/a", exec, true, "installed"},
      {"Exec through env", "/a", "Exec=env LANG=C " + installed().string() + "\n", false, "installed"},
      {"carriage returns", "/a", "[Desktop Entry]\r\n" + exec + "\r\nType=Application\r\n", false, "installed"},
      {"Exec after a space", "/a", " " + exec + "\n", false, "repair"},
      {"Exec after a space, no AppImage", std::nullopt, " " + exec + "\n", false, "skipped"},
      {"entry for another place", "/a", "Exec=/opt/vellamorth\n", true, "repair"},
      {"entry for another place, no AppImage", std::nullopt, "Exec=/opt/vellamorth\n", false, "skipped"},
      {"path outside Exec", "/a", "Name=" + installed().string() + "\n", false, "repair"},
      {"entry not UTF-8", "/a", exec + "\n\xff\n", false, "repair"},
  };
  for (const Case& c : cases) {
    env.set("APPIMAGE", c.appimage);
    // Both files are cleared before each row, since a leftover entry or marker from the row before
    // would decide the state. remove_all does not mind a missing path.
    fs::remove_all(entry());
    fs::remove_all(marker());
    if (c.entry) write_entry(*c.entry);
    if (c.marker) {
      fs::create_directories(marker().parent_path());
      put(marker(), "");
    }
    EXPECT_EQ(installer::install_prompt_state(), c.state) << c.name;
    // The free function must agree with the installer's own answer in every row.
    EXPECT_EQ(check_install_prompt(), c.state) << c.name;
  }

  fs::remove_all(entry());
  fs::create_directories(entry());  // there, but not readable as a file
  env.set("APPIMAGE", "/a");
  EXPECT_EQ(installer::install_prompt_state(), "repair");
}

TEST_F(InstallerTest, InstallsACopyTheIconAndTheLauncherEntryAndRefreshesTheCaches) {
  env.set("APPIMAGE", bundle);
  EXPECT_EQ(installer::install_prompt_state(), "prompt");

  const auto r = installer::install();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, installed().string());
  EXPECT_EQ(slurp(installed()), "the AppImage's bytes");
  EXPECT_EQ(mode_of(installed()), 0755u);
  // The copy is made under the .tmp name and then renamed, so a finished install leaves no such
  // file.
  EXPECT_FALSE(fs::exists(installed().string() + ".tmp"));
  EXPECT_EQ(slurp(bundle), "the AppImage's bytes");  // the source stays

  const auto png = resources::app_icon_128_png();
  // The size is passed explicitly because PNG data contains zero bytes, where a string built from
  // the pointer alone would end.
  EXPECT_EQ(slurp(icon()), std::string(reinterpret_cast<const char*>(png.data()), png.size()));

  EXPECT_EQ(slurp(entry()),
            "[Desktop Entry]\n"
            "Name=Vellamorth\n"
            "Comment=Local-first retainer burn tracker\n"
            "Exec=" +
                installed().string() +
                "\n"
                "Icon=vellamorth\n"
                "Terminal=false\n"
                "Type=Application\n"
                "Categories=Office;Utility;\n"
                "StartupNotify=true\n");
  EXPECT_EQ(validate(entry()), "");
  EXPECT_EQ(installer::install_prompt_state(), "installed");
  // Once the entry is in place, the state no longer depends on having been started from an
  // AppImage.
  env.unset("APPIMAGE");
  EXPECT_EQ(installer::install_prompt_state(), "installed");

  // The log also fixes the order, first the applications folder and then the icon theme folder,
  // and that each tool runs once.
  EXPECT_THAT(
      stand_ins.calls(),
      ElementsAre("update-desktop-database [" + (home() / ".local/share/applications").string() + "]",
                  "gtk-update-icon-cache [-f] [-t] [" + (home() / ".local/share/icons/hicolor").string() + "]"));
}

TEST_F(InstallerTest, ReplacesAnEarlierInstallationAndALeftoverTemporaryCopy) {
  env.set("APPIMAGE", bundle);
  fs::create_directories(installed().parent_path());
  put(installed(), "an older version");
  // The leftover is longer than the bundle's bytes, so the exact comparison below would show any
  // of it surviving in the installed file.
  put(installed().string() + ".tmp", "a copy an earlier install left behind");
  ASSERT_TRUE(installer::install().ok());
  EXPECT_EQ(slurp(installed()), "the AppImage's bytes");
  EXPECT_FALSE(fs::exists(installed().string() + ".tmp"));
}

TEST_F(InstallerTest, RunningTheInstalledFileOnlyMakesItExecutable) {
  fs::create_directories(installed().parent_path());
  put(installed(), "installed bytes");
  ::chmod(installed().c_str(), 0600);
  // The same path, written differently.
  env.set("APPIMAGE", std::optional<std::string>(home().string() + "//.local/./bin/vellamorth.AppImage"));

  // The extra slash and the dot do not hide that source and target are one file. The copy is
  // skipped, which the unchanged bytes show, and the mode goes from 0600 to 0755. The icon, the
  // entry and both cache calls still follow.
  const auto r = installer::install();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, installed().string());
  EXPECT_EQ(slurp(installed()), "installed bytes");
  EXPECT_EQ(mode_of(installed()), 0755u);
  EXPECT_FALSE(fs::exists(installed().string() + ".tmp"));
  EXPECT_TRUE(fs::exists(icon()));
  EXPECT_TRUE(fs::exists(entry()));
  EXPECT_EQ(stand_ins.calls().size(), 2u);
}

TEST_F(InstallerTest, QuotesAnInstalledPathWithReservedCharacters) {
  const fs::path odd_home = env.path() / "jo ann \"q\" back\\slash 100%";
  fs::create_directories(odd_home);
  env.set("HOME", odd_home);
  env.set("APPIMAGE", bundle);

  const auto r = installer::install();
  ASSERT_TRUE(r.ok()) << r.error();
  const std::string dir = env.path().string();
  const std::string text = slurp(odd_home / ".local/share/applications/vellamorth.desktop");
  // Two layers of escaping add up. Inside the quoted argument a double quote becomes \" and a
  // backslash becomes \\; the entry's string escaping then doubles each backslash, giving \\" and
  // four backslashes in the file. The percent sign is written as %%.
  EXPECT_THAT(text,
              testing::HasSubstr("\nExec=\"" + dir +
                                 "/jo ann \\\\\"q\\\\\" back\\\\\\\\slash 100%%/.local/bin/vellamorth.AppImage\"\n"));
  EXPECT_EQ(validate(odd_home / ".local/share/applications/vellamorth.desktop"), "");
  // The state check has to find the path in its escaped form; a search for the plain path would
  // miss it and answer "repair".
  EXPECT_EQ(installer::install_prompt_state(), "installed");
}

// GLib reads the entry as the desktops do: it must start exactly the installed file. (GLib looks
// for the program before it expands "%%", so a percent sign is left out of this path.)
TEST_F(InstallerTest, TheLauncherEntryStartsTheInstalledFile) {
  const fs::path odd_home = env.path() / "jo ann \"q\" back\\slash $HOME `id` it's";
  fs::create_directories(odd_home);
  env.set("HOME", odd_home);
  const fs::path ran = env.path() / "ran";
  // The bundle is a script that writes $0, the path it was started by, to a file. The text thus
  // shows which path GLib arrived at after undoing the quoting.
  put(bundle, "#!/bin/sh\necho \"$0\" > '" + ran.string() + "'\n");
  env.set("APPIMAGE", bundle);
  ASSERT_TRUE(installer::install().ok());

  const auto run = run_program({"gio", "launch", (odd_home / ".local/share/applications/vellamorth.desktop").string()},
                               Output::Capture, 20s);
  ASSERT_TRUE(run.ok()) << run.error();
  ASSERT_TRUE(run->succeeded) << run->err;
  // The launch may return before the started script has written its file, so this polls for up to
  // 200 times 25ms, or 5 seconds.
  for (int i = 0; i < 200 && !fs::exists(ran); ++i) std::this_thread::sleep_for(25ms);
  // echo adds the newline at the end.
  EXPECT_EQ(slurp(ran), (odd_home / ".local/bin/vellamorth.AppImage").string() + "\n");
}

// Spaces and shell characters put the whole path in double quotes, while a percent sign alone is
// just doubled. Within the quotes, a double quote, backslash, dollar sign or backtick gets an
// escape that is itself escaped: $x becomes \\$x. A tab needs the string escape alone and becomes
// \t with one backslash.
TEST(ExecArgument, FollowsTheDesktopEntryQuotingRules) {
  struct Case {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/home/jo/.local/bin/vellamorth.AppImage", "/home/jo/.local/bin/vellamorth.AppImage"},
      {"/home/jo ann/v", "\"/home/jo ann/v\""},
      {"/home/100%/v", "/home/100%%/v"},
      {"/h/a\"b", "\"/h/a\\\\\"b\""},
      {"/h/a\\b", "\"/h/a\\\\\\\\b\""},
      {"/h/$x`y`", "\"/h/\\\\$x\\\\`y\\\\`\""},
      {"/h/it's", "\"/h/it's\""},
      {"/h/a;b&c|d<e>f~g*h?i#j(k)", "\"/h/a;b&c|d<e>f~g*h?i#j(k)\""},
      {"/h/tab\there", "\"/h/tab\\there\""},
      {"/h/Zoë-ü", "/h/Zoë-ü"},
  };
  for (const Case& c : cases) EXPECT_EQ(installer::exec_argument(c.path), c.exec) << c.path;
}

TEST_F(InstallerTest, InstallingAgainRepairsAnEditedEntry) {
  env.set("APPIMAGE", bundle);
  ASSERT_TRUE(installer::install().ok());
  // This entry is well formed but its Exec names another program, which is enough for "repair"
  // while APPIMAGE is set.
  write_entry("[Desktop Entry]\nExec=/opt/elsewhere/vellamorth\n");
  EXPECT_EQ(installer::install_prompt_state(), "repair");
  ASSERT_TRUE(installer::install().ok());
  EXPECT_EQ(installer::install_prompt_state(), "installed");
  EXPECT_EQ(validate(entry()), "");
}

TEST_F(InstallerTest, SkippingWritesAnEmptyMarker) {
  env.set("APPIMAGE", bundle);
  EXPECT_EQ(installer::install_prompt_state(), "prompt");
  ASSERT_TRUE(installer::skip_install().ok());
  EXPECT_TRUE(fs::is_regular_file(marker()));
  EXPECT_EQ(slurp(marker()), "");
  EXPECT_EQ(installer::install_prompt_state(), "skipped");
  ASSERT_TRUE(installer::skip_install().ok());  // again: replaced, still empty

  // The folder cannot be made: the system's error text.
  fs::remove_all(env.config_home() / "vellamorth");
  // A plain file now has the name of the folder that the marker belongs in, so making the folder
  // fails.
  put(env.config_home() / "vellamorth", "");
  const Status st = installer::skip_install();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "File exists (os error 17)");
}

TEST_F(InstallerTest, EachFailingStepHasItsText) {
  // The fixture has unset APPIMAGE, so install() stops before it touches the disk.
  EXPECT_EQ(installer::install().error(), "Not running as an AppImage");

  env.set("APPIMAGE", "");
  EXPECT_EQ(installer::install_prompt_state(), "prompt");
  // An empty APPIMAGE counts as set, so the install goes ahead and fails when it tries to copy
  // from an empty path.
  EXPECT_EQ(installer::install().error(), "copy AppImage: No such file or directory (os error 2)");
  EXPECT_TRUE(fs::is_directory(icon().parent_path()));  // the folders stay made

  env.set("APPIMAGE", bundle);
  struct Case {
    const char* name;
    fs::path blocker;  // a folder put where a file goes
    std::string error;
  } cases[] = {
      {"installed file", installed(), "install AppImage: Is a directory (os error 21)"},
      {"icon", icon(), "write icon: Is a directory (os error 21)"},
      {"launcher entry", entry(), "write .desktop: Is a directory (os error 21)"},
  };
  // The rows follow the order of the install steps. Each blocker is removed again before the next
  // row, or the next install would stop at the same earlier step and never reach the one under
  // test.
  for (const Case& c : cases) {
    fs::create_directories(c.blocker / "inside");
    EXPECT_EQ(installer::install().error(), c.error) << c.name;
    fs::remove_all(c.blocker);
  }
  // The failed rename left its temporary copy; the next install replaced it.
  EXPECT_FALSE(fs::exists(installed().string() + ".tmp"));
  EXPECT_TRUE(stand_ins.calls().empty());  // no failed install refreshes the caches

  // The installed copy itself is running but is gone.
  env.set("APPIMAGE", installed());
  fs::remove(installed());
  // With APPIMAGE naming the installed path there is nothing to copy, so the missing file is first
  // noticed when its mode is set.
  EXPECT_EQ(installer::install().error(), "chmod: No such file or directory (os error 2)");

  fs::remove_all(home() / ".local");
  // With a file in place of .local, no folder can be made below it. The message names the folder
  // that was wanted, .local/bin, and not the file in the way.
  put(home() / ".local", "a file where a folder goes");
  EXPECT_EQ(installer::install().error(),
            "create " + (home() / ".local/bin").string() + ": Not a directory (os error 20)");
}

TEST_F(InstallerTest, TheCacheToolsNeverMakeTheInstallFail) {
  env.set("APPIMAGE", bundle);
  // Missing from the system.
  env.set("PATH", std::optional<std::string>((env.path() / "empty").string()));
  // PATH now names a single folder that holds neither tool, so neither can start, and the install
  // must succeed all the same.
  ASSERT_TRUE(installer::install().ok());

  // Failing, and one that hangs: waited for only up to the limit.
  env.set("PATH", std::optional<std::string>(stand_ins.dir().string() + ":/usr/bin:/bin"));
  stand_ins.add("update-desktop-database", "sleep 2");
  stand_ins.add("gtk-update-icon-cache", "exit 1");
  const auto started = std::chrono::steady_clock::now();
  const auto r = installer::install(200ms);
  ASSERT_TRUE(r.ok()) << r.error();
  // The hanging tool costs its 200ms limit; waiting for the whole "sleep 2" would break this
  // bound.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
  EXPECT_EQ(stand_ins.calls().size(), 2u);
}

}  // namespace
}  // namespace vellamorth::desktop
