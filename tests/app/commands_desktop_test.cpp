// The version history and the desktop integration's commands as the page calls them.
#include "app/commands_desktop.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/commands_update.hpp"
#include "app/transport.hpp"
#include "desktop/stand_ins.hpp"
#include "retainer/config.hpp"
#include "test_env.hpp"

namespace vellamorth::app {
namespace {

using nlohmann::json;

class MainThreadCommandsTest : public testing::Test {
 protected:
  MainThreadCommandsTest() {
    // An APPIMAGE inherited from the shell that runs the tests would change the first replies of
    // the install test, which expect no AppImage.
    env.unset("APPIMAGE");
    register_update_commands(table);
    register_desktop_commands(table);
  }
  // The runtime stops here, while the store, the context and the table still exist; as members
  // declared after it, they are destroyed before it.
  ~MainThreadCommandsTest() override { runtime.shutdown(); }

  // A main-thread command has replied when dispatch returns.
  Reply call(const std::string& name, json args = json::object()) {
    // Taken before the dispatch, so that exactly one new reply is required and the last one
    // received belongs to this call.
    const std::size_t before = transport.count();
    EXPECT_TRUE(dispatch_command(table, ctx, transport.call(name, std::move(args))));
    EXPECT_EQ(transport.count(), before + 1);
    return transport.received().back().reply;
  }

  TempEnv env;
  test::StandIns stand_ins{env};
  Runtime runtime{1};
  StoreState store{retainer::DataStore{}};
  AppContext ctx{runtime, store};
  CommandTable table;
  test::Transport transport;
};

TEST_F(MainThreadCommandsTest, GetChangelogRepliesTheFiveEntriesNewestFirst) {
  // The command takes no arguments, and a key it does not know is no error.
  const Reply r = call("get_changelog", json{{"ignored", true}});
  ASSERT_TRUE(r.ok);
  const json list = json::parse(r.body);
  ASSERT_EQ(list.size(), 5u);
  std::string versions;
  for (const json& e : list) {
    versions += e["version"].get<std::string>() + "/" + e["date"].get<std::string>() + " ";
    EXPECT_FALSE(e["summary"].get<std::string>().empty());
  }
  // One joined text checks versions, dates and order together. Dates repeat, as with 0.1.0 and
  // 0.0.4, so the version shows the order within a day.
  EXPECT_EQ(versions, "0.1.0/2026-05-20 0.0.4/2026-05-20 0.0.3/2026-05-19 0.0.2/2026-05-19 0.0.1/2026-05-18 ");
  // Keys in the order version, date, summary; compact.
  EXPECT_TRUE(r.body.starts_with(R"([{"version":"0.1.0","date":"2026-05-20","summary":"Release candidate: )"
                                 R"(localized dates, week-start aware calendars, clearer billing controls, invoice )"
                                 R"(export audit trail, and refined onboarding/help."},{"version":"0.0.4",)"))
      << r.body;
  EXPECT_NE(r.body.find(R"("summary":"Initial local-first build with client retainers, weekly hour entry, )"
                        R"(burn status, overage math, CSV export, and JSON backup/restore."}])"),
            std::string::npos);

  // The settings do not change it.
  retainer::Config c = retainer::default_config();
  c.update_source_url = "";
  ASSERT_TRUE(retainer::Config::save(c).ok());
  EXPECT_EQ(call("get_changelog").body, r.body);
}

TEST_F(MainThreadCommandsTest, InstallPromptInstallAndSkip) {
  EXPECT_EQ(call("check_install_prompt").body, R"("skipped")");
  Reply r = call("install_app");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.body, "Not running as an AppImage");

  const auto bundle = env.download_dir() / "Vellamorth.AppImage";
  // A few bytes are enough: install_app below succeeds without the file being a real AppImage.
  test::put(bundle, "bytes");
  env.set("APPIMAGE", bundle);
  EXPECT_EQ(call("check_install_prompt").body, R"("prompt")");
  r = call("skip_install_prompt");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.body, "null");
  // The skip is remembered between calls: the same bundle that gave "prompt" now gives "skipped".
  EXPECT_EQ(call("check_install_prompt").body, R"("skipped")");

  stand_ins.add("update-desktop-database");
  stand_ins.add("gtk-update-icon-cache");
  // An earlier skip does not block an explicit install, and "installed" then replaces "skipped".
  r = call("install_app");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.body, json((env.home() / ".local/bin/vellamorth.AppImage").string()).dump());
  EXPECT_EQ(call("check_install_prompt").body, R"("installed")");
}

TEST_F(MainThreadCommandsTest, DockPin) {
  // Answers only get with a list; for set no case matches, so the script prints nothing and still
  // exits with 0.
  stand_ins.add("gsettings", "case \"$1\" in get) echo \"['a.desktop']\";; esac");
  EXPECT_EQ(call("dock_pin_available").body, "true");
  const Reply r = call("pin_to_dock");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.body, "null");
  // The new entry is appended to the list that get returned, so the user's own pins stay.
  EXPECT_EQ(stand_ins.calls().back(),
            "gsettings [set] [org.gnome.shell] [favorite-apps] [['a.desktop', 'vellamorth.desktop']]");

  // Replaces the script of the same name: each call now fails, so the pin is reported unavailable
  // and pinning replies with an error.
  stand_ins.add("gsettings", "exit 1");
  EXPECT_EQ(call("dock_pin_available").body, "false");
  EXPECT_EQ(call("pin_to_dock").body, "gsettings not available");
}

}  // namespace
}  // namespace vellamorth::app
