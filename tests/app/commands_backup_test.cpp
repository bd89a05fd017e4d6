// The backup commands through the program's dispatcher and runtime.
#include "app/commands_backup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/transport.hpp"
#include "app/written_files.hpp"
#include "core/clock.hpp"
#include "core/fs.hpp"
#include "retainer/config.hpp"
#include "test_env.hpp"

namespace vellamorth::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Sends export and restore commands through the real command table and checks both the replies and
// the files they leave in a temporary environment. Each test goes through call(), which dispatches
// one command and waits for its reply, so the steps run strictly one after another. The members
// depend on their order: the environment comes first, the data file path precedes the store built
// from it, and the context follows the runtime and store it is given. The clock stands still,
// which makes backup names predictable.
class BackupCommandsTest : public testing::Test {
 protected:
  // This zone is 14 hours ahead of UTC. The fixed clock reads 14:30:05 there, so a name made from
  // local time would end in 143005 and not match the expected 003005.
  BackupCommandsTest() : store(make_store()), ctx{runtime, store} { env.set("TZ", "Pacific/Kiritimati"); }
  // Ends the runtime while the store and transport still exist; both are declared after it and
  // would otherwise be destroyed first.
  ~BackupCommandsTest() override { runtime.shutdown(); }

  StoreState make_store() {
    retainer::DataStore ds;
    ds.path = data_file;
    return StoreState(std::move(ds));
  }

  // The reply may arrive after dispatch returns, so the count taken beforehand tells when it is
  // there. Since only one call is open at a time, the last reply received belongs to it. EXPECT is
  // used because ASSERT cannot return from a function with a result.
  Reply call(std::string name, json payload = json::object()) {
    const std::size_t before = transport.count();
    dispatch_or_not_found(table, ctx, transport.call(std::move(name), std::move(payload)));
    EXPECT_TRUE(transport.wait_for(before + 1));
    return transport.received().back().reply;
  }
  std::string contents(const fs::path& p) const { return *core::read_file(p); }

  TempEnv env;
  // 2026-01-01 00:30:05 UTC, which is already the afternoon in Kiritimati.
  core::ScopedClock clock{core::TimePoint{std::chrono::seconds{1'767'227'405}}};
  fs::path data_file = env.data_home() / "vellamorth" / "vellamorth_data.json";
  Runtime runtime{1};
  StoreState store;
  AppContext ctx;
  CommandTable table = make_command_table();
  test::Transport transport;
};

TEST_F(BackupCommandsTest, ABackupIsNamedAfterTheUtcTimeInTheExportFolder) {
  const std::string name = "vellamorth-backup-20260101-003005.json";
  // With neither an argument nor a setting, the download folder is used. The store is still empty,
  // yet a complete document is written.
  const Reply r = call("export_data_backup");
  ASSERT_TRUE(r.ok) << r.body;
  const fs::path in_downloads = env.download_dir() / name;
  EXPECT_EQ(r.body, json(in_downloads.string()).dump());
  EXPECT_EQ(contents(in_downloads), "{\n  \"clients\": [],\n  \"weeks\": {},\n  \"invoices\": []\n}");
  EXPECT_TRUE(was_written_this_run(in_downloads));

  // The given folder, trimmed and created; null counts as none; the setting when none is given.
  const fs::path given = env.path() / "new" / "folder";
  // Neither level of this folder exists yet, and the spaces around it must not become part of the
  // path.
  EXPECT_EQ(call("export_data_backup", json{{"exportFolder", " " + given.string() + " "}}).body,
            json((given / name).string()).dump());
  ASSERT_TRUE(retainer::update_config([&](retainer::Config& c) -> Status {
    c.export_folder = (env.path() / "setting").string();
    return {};
  }));
  // Null falls through to the setting just changed, not to the download folder used at first.
  EXPECT_EQ(call("export_data_backup", json{{"exportFolder", nullptr}}).body,
            json((env.path() / "setting" / name).string()).dump());

  // A second backup in the same second replaces the first.
  ASSERT_TRUE(call("save_client", json{{"client", {{"id", "x"}, {"name", "X"}}}}).ok);
  // The clock has not moved, so the name is the same. The file already held the empty document;
  // matching the data file, which now has client x, shows it was overwritten.
  ASSERT_TRUE(call("export_data_backup", json{{"exportFolder", given.string()}}).ok);
  EXPECT_EQ(contents(given / name), contents(data_file));

  const Reply refused = call("export_data_backup", json{{"exportFolder", 7}});
  EXPECT_FALSE(refused.ok);
  // rfind from position 0 tests for a prefix; the rest of the message is left open.
  EXPECT_EQ(refused.body.rfind("invalid args `exportFolder` for command `export_data_backup`: ", 0), 0u);
}

TEST_F(BackupCommandsTest, RestoringABackupBringsBackExactlyWhatItHeld) {
  ASSERT_TRUE(call("save_client", json{{"client", {{"id", "a"}, {"name", "Acme"}, {"hourlyRate", 90}}}}).ok);
  ASSERT_TRUE(call("save_week_rows",
                   json{{"weekStart", "2026-05-18"},
                        {"rows", json::array({json::array({"a", "Acme", "", "n", {"1h", "", "", "", "", "", ""}})})}})
                  .ok);
  ASSERT_TRUE(call("save_week_rows", json{{"weekStart", "2026-05-11"}, {"rows", json::array()}}).ok);
  ASSERT_TRUE(call("get_monthly_invoices", json{{"reference", "2026-05-20"}}).ok);
  ASSERT_TRUE(retainer::update_config([](retainer::Config& c) -> Status {
    c.currency_code = "CHF";
    return {};
  }));
  // Taken after the currency change, so the last check shows that a restore leaves the settings
  // file alone.
  const std::string settings = contents(env.config_home() / "vellamorth" / "vellamorth_config.json");

  // Joins the replies for clients, both weeks and the invoices, so one comparison covers them all.
  const auto snapshot = [&] {
    return call("get_clients").body + call("get_week_rows", json{{"weekStart", "2026-05-18"}}).body +
           call("get_week_rows", json{{"weekStart", "2026-05-11"}}).body +
           call("get_monthly_invoices", json{{"reference", "2026-05-20"}}).body;
  };
  const std::string before = snapshot();
  const Reply backup = call("export_data_backup");
  ASSERT_TRUE(backup.ok) << backup.body;
  const std::string path = json::parse(backup.body).get<std::string>();

  // Three kinds of change follow the backup: a week emptied, a client added and a week added. A
  // restore that merged instead of replacing would leave b or the June week behind.
  ASSERT_TRUE(call("save_week_rows", json{{"weekStart", "2026-05-18"}, {"rows", json::array()}}).ok);
  ASSERT_TRUE(call("save_client", json{{"client", {{"id", "b"}, {"name", "Other"}}}}).ok);
  ASSERT_TRUE(call("save_week_rows",
                   json{{"weekStart", "2026-06-01"},
                        {"rows", json::array({json::array({"b", "Other", "", "", {"2", "", "", "", "", "", ""}})})}})
                  .ok);

  const Reply restored = call("restore_data_backup", json{{"backupPath", "  " + path + " "}});
  ASSERT_TRUE(restored.ok) << restored.body;
  EXPECT_EQ(restored.body, "null");
  EXPECT_EQ(snapshot(), before);
  // The snapshot does not ask for this week, so its removal is checked separately.
  EXPECT_EQ(call("get_week_rows", json{{"weekStart", "2026-06-01"}}).body, "[]");
  // The snapshot compared replies; this compares the data file with the backup byte for byte.
  EXPECT_EQ(contents(data_file), contents(path));  // the map keeps its keys in order
  EXPECT_EQ(contents(env.config_home() / "vellamorth" / "vellamorth_config.json"), settings);
}

TEST_F(BackupCommandsTest, ARefusedRestoreRepliesItsTextAndChangesNothing) {
  ASSERT_TRUE(call("save_client", json{{"client", {{"id", "a"}, {"name", "Acme"}}}}).ok);
  const std::string file = contents(data_file);
  // The refusals come from different stages: a missing key, a path that is blank once trimmed, and
  // a file that cannot be opened.
  struct Case {
    json payload;
    std::string text;
  } cases[] = {
      {json::object(),
       "invalid args `backupPath` for command `restore_data_backup`: command restore_data_backup missing required key "
       "backupPath"},
      {json{{"backupPath", "  "}}, "Choose a backup file to restore"},
      {json{{"backupPath", "/nonexistent/backup.json"}},
       "Cannot read backup /nonexistent/backup.json: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    const Reply r = call("restore_data_backup", c.payload);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.body, c.text);
  }
  EXPECT_EQ(contents(data_file), file);
  // The reply starts with "[{", so finding the id at offset 2 means that client a is first in the
  // list and id is its first key.
  EXPECT_EQ(call("get_clients").body.find("\"id\":\"a\""), 2u);
}

}  // namespace
}  // namespace vellamorth::app
