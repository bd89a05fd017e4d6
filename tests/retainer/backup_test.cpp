// Backups of the store and restoring them.
#include "retainer/backup.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/fs.hpp"
#include "fault_env.hpp"
#include "retainer/config.hpp"
#include "retainer/data_store.hpp"
#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;

// Checks that restoring a backup either replaces the whole store, in memory and on disk, or
// changes neither. The fixture fills a store with a client, two weeks and an invoice and saves it,
// so a test starts with a data file that matches the store. Tests then write a backup, restore it,
// and compare `store.data` and the bytes of the data file with copies taken before the restore or
// with the values the backup holds.
class BackupTest : public testing::Test {
 protected:
  BackupTest() {
    store = DataStore::load();
    Client c;
    c.id = "client-1";
    c.name = "Acme";
    c.hourlyRate = 120;
    c.active = true;
    store.data.clients.push_back(c);
    RowData r;
    r.clientId = "client-1";
    r.clientName = "Acme";
    r.notes = " kept as stored ";
    r.days = {"1h", "", "2", "", "", "", ""};
    store.data.weeks["2026-05-18"] = {r};
    // A key that is no date, with an empty list of rows, is also part of what a refused restore
    // must leave alone.
    store.data.weeks["not a date"] = {};
    InvoiceRecord inv;
    inv.clientId = "client-1";
    inv.month = "2026-05-01";
    inv.invoiceNumber = "INV-007";
    inv.sentAt = "2026-06-01T09:00:00+00:00";
    store.data.invoices.push_back(inv);
    // ASSERT_TRUE returns from its function and cannot be used in a constructor, so a failed save
    // is recorded and the test goes on.
    EXPECT_TRUE(store.save());
  }

  fs::path data_file() const { return env.data_home() / "vellamorth" / "vellamorth_data.json"; }
  fs::path write(const std::string& name, const std::string& text) const {
    fs::path p = env.path() / name;
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // its path is returned. An earlier file of the same name is replaced.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string contents(const fs::path& p) const { return *core::read_file(p); }

  // Declared before `store`, so the environment is set up before the store is made and outlives
  // it.
  TempEnv env;
  DataStore store;
};

TEST_F(BackupTest, RefusedBackupsChangeNeitherTheStoreNorTheFile) {
  const std::string six_days =
      R"({"clients": [], "weeks": {"2026-05-18": [{"clientId": "a", "days": ["", "", "", "", "", ""]}]}})";
  const fs::path folder = env.path() / "a-folder";
  fs::create_directories(folder);
  struct Case {
    std::string path;
    // The start of the message is enough: the rest, such as the column of a parse error, is left
    // open.
    std::string error;
  } cases[] = {
      {"", "Choose a backup file to restore"},
      {" \t\u3000", "Choose a backup file to restore"},
      {(env.path() / "missing.json").string(),
       "Cannot read backup " + (env.path() / "missing.json").string() + ": No such file or directory (os error 2)"},
      {folder.string(), "Cannot read backup " + folder.string() + ": Is a directory (os error 21)"},
      {write("latin1.json", "{\"clients\": [{\"name\": \"Caf\xe9\"}]}").string(),
       "Cannot read backup " + (env.path() / "latin1.json").string() + ": stream did not contain valid UTF-8"},
      {write("empty.json", "").string(),
       "Backup is not a valid Vellamorth data file: EOF while parsing a value at line 1 column 0"},
      {write("text.json", "clients, weeks").string(), "Backup is not a valid Vellamorth data file: "},
      {write("six.json", six_days).string(),
       "Backup is not a valid Vellamorth data file: invalid length 6, expected an array of length 7 at line 1 column "},
  };
  const StoreData before = store.data;
  const std::string file_before = contents(data_file());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Status s = store.restore_data_backup(c.path);
    ASSERT_FALSE(s);
    EXPECT_THAT(s.error(), StartsWith(c.error));
    if (c.error.starts_with("Backup is not")) {
      EXPECT_THAT(s.error(), HasSubstr(" at line "));
    }
    EXPECT_EQ(store.data, before);
    EXPECT_EQ(contents(data_file()), file_before);
  }
}

TEST_F(BackupTest, ARestoreReplacesEverythingAsTheBackupHoldsItAndLeavesTheSettings) {
  Config settings = default_config();
  settings.currency_code = "CHF";
  settings.next_invoice_number = 42;
  settings.export_folder = "/somewhere";
  ASSERT_TRUE(Config::save(settings));
  const std::string settings_before = contents(env.config_home() / "vellamorth" / "vellamorth_config.json");

  // Not normalised on the way in: untrimmed names, an unknown billing model, another key.
  const fs::path backup = write("old backup.json", R"({
    "notes": "ignored",
    "weeks": {"2020-01-06": [{"clientId": "", "clientName": " Old ", "days": [" 1 ", "", "", "", "", "", ""]}]},
    "clients": [{"id": "client-9", "name": " Old Co ", "billingModel": "weird"}]
  })");
  // Blanks around the path are dropped, while the one inside `old backup.json` has to stay.
  ASSERT_TRUE(store.restore_data_backup("  " + backup.string() + "\n"));

  ASSERT_EQ(store.data.clients.size(), 1u);
  EXPECT_EQ(store.data.clients[0].name, " Old Co ");
  EXPECT_EQ(store.data.clients[0].billingModel, "weird");
  ASSERT_EQ(store.data.weeks.size(), 1u);
  EXPECT_EQ(store.data.weeks.at("2020-01-06")[0].days[0], " 1 ");
  // The backup has no `invoices` key, so INV-007 goes too: a restore replaces and does not merge.
  EXPECT_TRUE(store.data.invoices.empty());
  EXPECT_EQ(store.path, data_file());
  // A fresh load reads the file, which shows that the restored data was saved and not just held in
  // memory.
  EXPECT_EQ(DataStore::load().data, store.data);
  EXPECT_EQ(contents(env.config_home() / "vellamorth" / "vellamorth_config.json"), settings_before);
}

TEST_F(BackupTest, AnEmptyBackupRestoresAnEmptyStore) {
  for (const char* text : {R"({"clients": [], "weeks": {}, "invoices": []})", "{}", "[]"}) {
    SCOPED_TRACE(text);
    // Puts a store that is not empty on disk first, so the text expected below can only come from
    // the restore.
    ASSERT_TRUE(store.save());
    ASSERT_TRUE(store.restore_data_backup(write("empty-backup.json", text).string()));
    EXPECT_EQ(store.data, StoreData{});
    EXPECT_EQ(contents(data_file()), "{\n  \"clients\": [],\n  \"weeks\": {},\n  \"invoices\": []\n}");
    store = DataStore::load();
    // Gives the next round a client to lose; without it that round would start from an empty store
    // and prove nothing.
    store.data.clients.emplace_back().id = "again";
  }
}

TEST_F(BackupTest, AFailedSaveOfTheRestoredStoreChangesNothing) {
  const fs::path backup = write("backup.json", R"({"clients": [{"id": "from-backup"}]})");
  const StoreData before = store.data;
  const std::string file_before = contents(data_file());
  Status s;
  {
    // Even an empty store takes more than 16 bytes, so the save must fail. The backup was written
    // before the limit, which would have stopped it too.
    test::FileSizeLimit full(16);
    s = store.restore_data_backup(backup.string());
  }
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "File too large (os error 27)");
  EXPECT_EQ(store.data, before);
  EXPECT_EQ(contents(data_file()), file_before);
  // The next unrelated save writes what the store held, not the backup.
  ASSERT_TRUE(store.save());
  EXPECT_EQ(contents(data_file()), file_before);
}

}  // namespace
}  // namespace vellamorth::retainer
