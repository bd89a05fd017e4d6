// File names, the month CSV and the invoice exports.
#include "retainer/documents/export_files.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/clock.hpp"
#include "core/fs.hpp"
#include "retainer/config.hpp"
#include "retainer/data_store.hpp"
#include "retainer/documents/documents.hpp"
#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// Runs in a fresh working folder and returns to the previous one.
class ScopedCwd {
 public:
  // The old folder is stored in the initializer, before the body changes it. `dir` must already
  // exist, because `current_path` throws on a missing folder.
  explicit ScopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  // The working folder belongs to the whole process, so going back in the destructor also covers a
  // test that a failed ASSERT ends early.
  ~ScopedCwd() { fs::current_path(old_); }
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  fs::path old_;
};

// A comma, a quote, a line feed or a carriage return puts the whole field in quotes, and each
// inner quote is doubled. A semicolon or an apostrophe leaves the field bare.
TEST(CsvEscape, Cases) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\ronly", "\"cr\ronly\""},  // a lone carriage return splits rows in spreadsheets too
      {"it's; fine", "it's; fine"},
  };
  for (const auto& c : cases) EXPECT_EQ(csv_escape(c.in), c.out) << c.in;
}

// Gives each test a store with two clients, a fixed time and a saved config. Members are built in
// the order they stand here, so `env` has to come first: the store takes its path from the
// environment when it loads, and `out` lies below the temporary folder.
class ExportTest : public testing::Test {
 protected:
  TempEnv env;
  // Midnight UTC on 2 April 2024, which the invoice test expects back as the export time.
  core::ScopedClock clock{std::chrono::sys_days{std::chrono::year{2024} / 4 / 2}};
  DataStore store = DataStore::load();
  fs::path out = env.path() / "out";

  void SetUp() override {
    Client acme;
    acme.id = "acme";
    acme.name = "Acme Corp.";
    acme.hourlyRate = 100;
    acme.billingModel = "retainerFlat";  // the CSV takes the rate whatever the model
    acme.active = true;
    Client twin = acme;  // a second client of the same id: the first one's rate counts
    twin.hourlyRate = 5;
    // The order matters: with `acme` in front, 1.5 hours come to 150.00, while the twin's rate
    // would give 7.50.
    store.data.clients = {acme, twin};
    Config cfg = Config::load();
    // The config goes to disk because the export functions take no config argument and find the
    // folder setting there.
    cfg.export_folder = "";
    ASSERT_TRUE(Config::save(cfg));
  }

  // Puts a row straight into the week map, without the trimming of `set_week` or a check of the
  // key, so tests can store raw texts and a key that is no date. `days[0]` is the date of the key
  // itself and `days[6]` is six days later.
  void add_row(const std::string& week, std::string client_id, std::string name, std::string project, std::string notes,
               std::array<std::string, 7> days) {
    RowData r;
    r.clientId = std::move(client_id);
    r.clientName = std::move(name);
    r.project = std::move(project);
    r.notes = std::move(notes);
    r.days = std::move(days);
    store.data.weeks[week].push_back(std::move(r));
  }

  // A failed read is reported but does not end the test; the caller then compares against an empty
  // text.
  std::string read(const std::string& path) {
    auto text = core::read_file(path);
    EXPECT_TRUE(text) << path << ": " << text.error();
    return text ? *text : std::string();
  }

  // The record exists in memory until an export saves the store. Its month is the first day of the
  // month, the same text the tests pass to the export.
  void add_invoice(std::string number) {
    InvoiceRecord r;
    r.clientId = "acme";
    r.clientName = "Acme Corp.";
    r.month = "2024-03-01";
    r.billingModel = "hourly";
    r.invoiceNumber = std::move(number);
    store.data.invoices.push_back(r);
  }
};

// Rows come out by date, though the weeks are added out of order, and rows of one day keep their
// stored order. The client name is the row's own text ("Acme", not "Acme Corp."), while the rate
// is looked up by client id and is 0.00 for an unknown one.
TEST_F(ExportTest, MonthCsv) {
  add_row("2024-03-04", "acme", "Acme", "Web", "", {"1.5", "", "", "", "", "", ""});
  // This week straddles two months: the 9 hours fall on 26 February and are left out, and the 2
  // hours at index 4 fall on 1 March and are kept.
  add_row("2024-02-26", "gone", "Old, Client", "Legacy", "line\nbreak", {"9", "", "", "", "2", "", ""});
  add_row("2024-02-26", "acme", "Acme", "Say \"x\"", "a,b", {"", "", "", "", "0.25", "", ""});
  // Index 6 is 31 March, the last day that counts, and "90m" is read as 1.50 hours.
  add_row("2024-03-25", "acme", "Acme", "End", "", {"", "", "", "", "", "", "90m"});
  add_row("2024-04-01", "acme", "Acme", "April", "", {"7", "", "", "", "", "", ""});
  // A key that is not a date drops the row without failing the export.
  add_row("bad key", "acme", "Acme", "Bad", "", {"7", "7", "7", "7", "7", "7", "7"});
  // Any day of the month will do as reference: the 17th selects 1 to 31 March.
  auto path = export_period_csv(store, "2024-03-17", out.string());
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, (out / "vellamorth-2024-03-01-2024-03-31.csv").string());
  EXPECT_EQ(read(*path),
            "Date,Client,Project,Notes,Hours,Hourly Rate,Amount\n"
            "2024-03-01,\"Old, Client\",Legacy,\"line\nbreak\",2.00,0.00,0.00\n"
            "2024-03-01,Acme,\"Say \"\"x\"\"\",\"a,b\",0.25,100.00,25.00\n"
            "2024-03-04,Acme,Web,,1.50,100.00,150.00\n"
            "2024-03-31,Acme,End,,1.50,100.00,150.00\n");
}

TEST_F(ExportTest, EmptyMonthAndErrors) {
  // A month without rows still produces a file, holding just the header.
  auto path = export_period_csv(store, "2024-03-01", out.string());
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(read(*path), "Date,Client,Project,Notes,Hours,Hourly Rate,Amount\n");
  EXPECT_EQ(export_period_csv(store, "2024-03", out.string()).error(), "Invalid reference date");
  // The written file's own error text, nothing added.
  fs::create_directories(out / "vellamorth-2024-05-01-2024-05-31.csv");
  EXPECT_EQ(export_period_csv(store, "2024-05-02", out.string()).error(), "Is a directory (os error 21)");
}

TEST_F(ExportTest, RelativeFolderSettingGivesRelativePath) {
  Config cfg = Config::load();
  cfg.export_folder = "exports";
  ASSERT_TRUE(Config::save(cfg));
  fs::create_directories(env.path() / "cwd");
  // Makes the relative setting resolve below the temporary folder instead of wherever the tests
  // were started.
  ScopedCwd cwd(env.path() / "cwd");
  auto path = export_period_csv(store, "2024-03-01", std::nullopt);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, "exports/vellamorth-2024-03-01-2024-03-31.csv");
  EXPECT_TRUE(fs::is_regular_file(env.path() / "cwd" / *path));
  // An empty override is a text, not none: it falls back to the setting all the same.
  EXPECT_EQ(*export_period_csv(store, "2024-03-01", std::string()), *path);
}

TEST_F(ExportTest, CsvReadsBackThroughPython) {
  if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const std::string notes[] = {"comma, inside", "quote \" inside", "line\nfeed",         "cr\r\nlf",
                               "lone\rcr",      "  spaces  ",      "\u00FCnicode \u20AC"};
  // Note i gets i + 1 hours on day i, so the first is 1.00 on 4 March and the last 7.00 on 10
  // March. Sorting by date therefore keeps the order of `notes`, which can hold at most seven
  // entries, one for each day.
  for (std::size_t i = 0; i < std::size(notes); ++i) {
    std::array<std::string, 7> days{};
    days[i] = std::to_string(i + 1);
    add_row("2024-03-04", "acme", "Client \"" + std::to_string(i) + "\"", "P,\n" + std::to_string(i), notes[i], days);
  }
  // set_week would trim the texts; the CSV writes them as stored.
  auto path = export_period_csv(store, "2024-03-04", out.string());
  ASSERT_TRUE(path) << path.error();
  const fs::path json = env.path() / "rows.json";
  // `newline=""` stops Python from translating line ends, so "\r\n" and a lone "\r" reach the
  // comparison unchanged. The script uses double quotes inside because the shell argument is in
  // single quotes.
  const std::string cmd =
      "python3 -c 'import csv,json,sys; "
      "json.dump(list(csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\"))), "
      "open(sys.argv[2], \"w\"))' '" +
      *path + "' '" + json.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  auto rows = nlohmann::json::parse(read(json.string()));
  ASSERT_EQ(rows.size(), std::size(notes) + 1);
  EXPECT_EQ(rows[0], nlohmann::json({"Date", "Client", "Project", "Notes", "Hours", "Hourly Rate", "Amount"}));
  for (std::size_t i = 0; i < std::size(notes); ++i) {
    const auto& row = rows[i + 1];
    // Seven columns show that no comma or line break inside a text split its row.
    ASSERT_EQ(row.size(), 7u) << i;
    EXPECT_EQ(row[0], fmt::format("2024-03-{:02}", 4 + i));
    EXPECT_EQ(row[1], "Client \"" + std::to_string(i) + "\"");
    EXPECT_EQ(row[2], "P,\n" + std::to_string(i));
    EXPECT_EQ(row[3], notes[i]) << i;
    EXPECT_EQ(row[4], std::to_string(i + 1) + ".00");
  }
}

TEST_F(ExportTest, InvoiceHtmlFilesAndExportCount) {
  add_invoice("INV-001");
  auto plain = export_invoice_html(store, "acme", "2024-03-01", out.string(), false);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(*plain, (out / "vellamorth-invoice-inv-001.html").string());
  EXPECT_THAT(read(*plain), Not(HasSubstr("window.print()")));
  auto print = export_invoice_html(store, "acme", "2024-03-01", out.string(), true);
  ASSERT_TRUE(print) << print.error();
  EXPECT_EQ(*print, (out / "vellamorth-invoice-inv-001-print.html").string());
  EXPECT_THAT(read(*print), HasSubstr("window.print()"));
  // Exporting again replaces the file and counts again; the count is in the data file.
  ASSERT_TRUE(core::write_file_direct(*plain, "old"));
  ASSERT_TRUE(export_invoice_html(store, "acme", "2024-03-01", out.string(), false));
  EXPECT_THAT(read(*plain), StartsWith("<!doctype html>"));
  // Loaded again from disk, so the count of 3 (plain, print, plain again) proves that the exports
  // saved the store.
  const auto saved = DataStore::load().data.invoices.at(0);
  EXPECT_EQ(saved.exportCount, 3u);
  EXPECT_EQ(saved.lastExportedAt, std::optional<std::string>("2024-04-02T00:00:00+00:00"));
}

TEST_F(ExportTest, InvoiceWithoutNumberAndFailures) {
  add_invoice("");
  auto path = export_invoice_html(store, "acme", "2024-03-01", out.string(), false);
  ASSERT_TRUE(path) << path.error();
  // Without a number the name is built from the month and the client: "2024-03-01" and "Acme
  // Corp." give "202403-acme-corp", with no hyphen left for the final dot.
  EXPECT_EQ(fs::path(*path).filename(), "vellamorth-invoice-202403-acme-corp.html");

  EXPECT_EQ(export_invoice_html(store, "acme", "2024-02-01", out.string(), false).error(), "Invoice not found");
  // A renderer's error ends the export before anything is written or counted.
  const auto before = store.data.invoices[0].exportCount;
  // The renderer is a callback and ".x" ends the file name, so a failing renderer can be tried
  // without a real document format.
  auto failed = export_invoice_document(
      store, "acme", "2024-03-01", out.string(), ".x",
      [](const InvoiceExportView&) -> Result<std::string> { return make_error("cannot render"); });
  EXPECT_EQ(failed.error(), "cannot render");
  EXPECT_FALSE(fs::exists(out / "vellamorth-invoice-202403-acme-corp.x"));
  EXPECT_EQ(store.data.invoices[0].exportCount, before);
  // A logo folder makes the HTML export fail with the read error.
  Config cfg = Config::load();
  // The path names a folder, so reading it as a logo fails with the system's own error, which the
  // export returns unchanged.
  cfg.consultant_invoice_logo_path = env.path().string();
  ASSERT_TRUE(Config::save(cfg));
  EXPECT_EQ(export_invoice_html(store, "acme", "2024-03-01", out.string(), false).error(),
            "Is a directory (os error 21)");
}

}  // namespace
}  // namespace vellamorth::retainer
