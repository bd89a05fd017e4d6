// The export commands through the program's dispatcher and runtime.
#include "app/commands_exports.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/opener.hpp"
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
using namespace std::string_literals;
using test::Transport;

// Sends the export commands through the full command table to a runtime with one worker and reads
// the replies from a recording transport. The store starts with one client, one invoice and one
// week, all in March 2024, and lives in a temporary environment. The opener and the record of
// written files belong to the process and not to the fixture, so the destructor resets them for
// the next test.
class ExportCommandsTest : public ::testing::Test {
 protected:
  // make_store() runs while the members are still being built, so it may use only those declared
  // before store, here env.
  ExportCommandsTest() : store(make_store()), ctx{runtime, store} {}
  ~ExportCommandsTest() override {
    // The runtime stops first, so that no command can still call the opener or record a file
    // during the reset. An opener set by a test refers to that test's local variables, which are
    // gone by now.
    runtime.shutdown();
    set_system_opener(nullptr);
    forget_written_files();
  }

  StoreState make_store() {
    retainer::DataStore ds;
    // Only the path is set and nothing is saved, so the data file does not exist until a command
    // writes it. The NUL test uses that to show that nothing was stored.
    ds.path = env.data_home() / "vellamorth" / "vellamorth_data.json";
    retainer::Client c;
    c.id = "acme";
    c.name = "Acme Corp.";
    c.hourlyRate = 100;
    ds.data.clients.push_back(c);
    retainer::InvoiceRecord r;
    r.clientId = "acme";
    // An invoice is found by client and month, the month given as its first day; a request for
    // 2024-04-01 therefore finds none.
    r.month = "2024-03-01";
    r.invoiceNumber = "INV-001";
    ds.data.invoices.push_back(r);
    retainer::RowData row;
    row.clientId = "acme";
    row.clientName = "Acme";
    row.days[0] = "2";
    ds.data.weeks["2024-03-04"] = {row};
    return StoreState(std::move(ds));
  }

  Reply call(std::string name, json payload) {
    // Counted before the command is sent. A quick reply counted here would make the wait below
    // expect one more that never comes.
    const std::size_t before = transport.count();
    dispatch_or_not_found(table, ctx, transport.call(std::move(name), std::move(payload)));
    // The reply may come from a runtime thread after the dispatch has returned, so the last reply
    // is read only once the count has grown.
    EXPECT_TRUE(transport.wait_for(before + 1));
    return transport.received().back().reply;
  }

  static std::string path_of(const Reply& r) {
    EXPECT_TRUE(r.ok) << r.body;
    // An error body is plain text and not JSON, so a failed reply gives an empty path instead of
    // an exception from the parser.
    return r.ok ? json::parse(r.body).get<std::string>() : std::string();
  }

  TempEnv env;
  // A fixed time keeps the results independent of the day on which the tests run.
  core::ScopedClock clock{core::TimePoint{std::chrono::milliseconds{1'767'225'600'123}}};
  Runtime runtime{1};
  // The order of these members matters: the store is filled from env, and the context refers to
  // both the runtime and the store.
  StoreState store;
  AppContext ctx;
  CommandTable table = make_command_table();
  Transport transport;
  // Only a name at this point; the first successful export into it creates the folder.
  fs::path out = env.path() / "out";
};

TEST_F(ExportCommandsTest, ExportsReplyWithTheRecordedPath) {
  // The reference may be any day of the period: 9 March selects the whole month, so the file name
  // runs from 2024-03-01 to 2024-03-31.
  const std::string csv = path_of(call("export_period_csv", {{"reference", "2024-03-09"}, {"exportFolder", out}}));
  EXPECT_EQ(csv, (out / "vellamorth-2024-03-01-2024-03-31.csv").string());
  EXPECT_TRUE(was_written_this_run(csv));

  // Without exportFolder, or with null, the setting and then the downloads folder serve.
  const std::string html = path_of(call("export_invoice_html", {{"clientId", "acme"}, {"month", "2024-03-01"}}));
  // The invoice number goes into the file name in lower case, INV-001 becoming inv-001.
  EXPECT_EQ(html, (env.download_dir() / "vellamorth-invoice-inv-001.html").string());
  EXPECT_TRUE(was_written_this_run(html));
  const std::string again =
      path_of(call("export_invoice_html",
                   {{"clientId", "acme"}, {"month", "2024-03-01"}, {"exportFolder", nullptr}, {"autoPrint", nullptr}}));
  EXPECT_EQ(again, html);  // null autoPrint is false
  // An empty exportFolder counts as not given. The printing variant has a name of its own, so it
  // does not replace the plain page.
  const std::string print =
      path_of(call("export_invoice_html",
                   {{"clientId", "acme"}, {"month", "2024-03-01"}, {"exportFolder", ""}, {"autoPrint", true}}));
  EXPECT_EQ(print, (env.download_dir() / "vellamorth-invoice-inv-001-print.html").string());
  // Loaded from the file and not from memory, so the count is known to be saved. The three HTML
  // exports make 3; the CSV export adds nothing.
  EXPECT_EQ(retainer::DataStore::load_from(env.data_home() / "vellamorth" / "vellamorth_data.json")
                .data.invoices.at(0)
                .exportCount,
            3u);
}

TEST_F(ExportCommandsTest, ArgumentAndOperationErrors) {
  struct Case {
    const char* command;
    json args;
    std::string text;
  };
  // Two kinds of refusal. A missing key or a wrong type is reported as invalid args with the key's
  // name, before the command does its work. A value of the right type that cannot be used gets the
  // command's own text: 5 is no string, while "March" is one and fails only as a date.
  const Case cases[] = {
      {"export_period_csv", json::object(),
       "invalid args `reference` for command `export_period_csv`: command export_period_csv missing required key "
       "reference"},
      {"export_period_csv",
       {{"reference", "2024-03-01"}, {"exportFolder", 5}},
       "invalid args `exportFolder` for command `export_period_csv`: invalid type: integer `5`, expected a string"},
      {"export_period_csv", {{"reference", "March"}}, "Invalid reference date"},
      {"export_invoice_html",
       {{"clientId", "acme"}},
       "invalid args `month` for command `export_invoice_html`: command export_invoice_html missing required key "
       "month"},
      {"export_invoice_html",
       {{"clientId", "acme"}, {"month", "2024-03-01"}, {"autoPrint", "yes"}},
       "invalid args `autoPrint` for command `export_invoice_html`: invalid type: string \"yes\", expected a boolean"},
      {"export_invoice_html", {{"clientId", "acme"}, {"month", "2024-04-01"}}, "Invoice not found"},
      {"open_export_file", json::object(),
       "invalid args `path` for command `open_export_file`: command open_export_file missing required key path"},
  };
  for (const auto& c : cases) {
    const Reply r = call(c.command, c.args);
    EXPECT_FALSE(r.ok) << c.command;
    EXPECT_EQ(r.body, c.text) << c.command;
  }
}

TEST_F(ExportCommandsTest, OpenExportFileOpensOnlyFilesWrittenThisRun) {
  std::mutex m;
  std::vector<fs::path> opened;
  std::string failure;
  // The opener may run on a runtime thread, hence the lock around the list. The failure text is
  // changed only between calls, after the previous reply has arrived.
  set_system_opener([&](const fs::path& p, const ReplyFn& reply) {
    std::lock_guard lock(m);
    opened.push_back(p);
    // The command answers only after the opener has replied; an error given here reaches the page
    // behind "Failed to open file: ".
    reply(failure.empty() ? Reply::null() : Reply::error(failure));
  });

  const std::string csv = path_of(call("export_period_csv", {{"reference", "2024-03-09"}, {"exportFolder", out}}));
  Reply r = call("open_export_file", {{"path", csv}});
  EXPECT_TRUE(r.ok) << r.body;
  EXPECT_EQ(r.body, "null");
  ASSERT_EQ(opened.size(), 1u);
  // The opener receives the resolved path, so the expected one is resolved too; the temporary
  // folder may itself lie behind a symbolic link.
  EXPECT_EQ(opened[0], fs::canonical(csv));

  failure = "no application";
  r = call("open_export_file", {{"path", csv}});
  EXPECT_EQ(r.body, "Failed to open file: no application");

  const std::string missing = (out / "gone.html").string();
  // Existence is checked before permission: this file was never exported, yet the reply says that
  // it does not exist.
  EXPECT_EQ(call("open_export_file", {{"path", missing}}).body, "File does not exist: " + missing);
  const fs::path other = env.path() / "other.desktop";
  ASSERT_TRUE(core::write_file_direct(other, "[Desktop Entry]"));
  // All three exist but were not exported in this run: a file outside the export folder, the
  // export folder itself and a system program.
  for (const std::string& p : {other.string(), out.string(), std::string("/bin/sh")}) {
    EXPECT_EQ(call("open_export_file", {{"path", p}}).body, "Not allowed to open path " + p);
  }
  // Having been exported in this run does not help once the file is gone.
  fs::remove(csv);
  EXPECT_EQ(call("open_export_file", {{"path", csv}}).body, "File does not exist: " + csv);
  // The two opens are the successful one and the one that failed on purpose; none of the refused
  // paths reached the opener.
  EXPECT_EQ(opened.size(), 2u);
}

// Every command whose argument names a file or a folder (here beside the exports: the backup, the
// logo check and the settings form), given a text with a NUL character in it: the system would end
// the name at the NUL and reach another file, so each refuses it with its own text for a path it
// cannot use, and nothing is read, written or opened.
TEST_F(ExportCommandsTest, APathTextWithANulNamesNoFile) {
  std::vector<fs::path> opened;
  set_system_opener([&](const fs::path& p, const ReplyFn& reply) {
    opened.push_back(p);
    reply(Reply::null());
  });
  // The files that the text before the NUL names all exist and are usable.
  const fs::path data_file = env.data_home() / "vellamorth" / "vellamorth_data.json";
  const fs::path backup = env.path() / "b.json";
  // A valid backup with an id found nowhere else: a name cut at the NUL would restore it and write
  // the data file.
  ASSERT_TRUE(core::write_file_atomic(backup, R"({"clients": [{"id": "restored"}]})").ok());
  const fs::path logo = env.path() / "logo.png";
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 16, 16);
  ASSERT_TRUE(gdk_pixbuf_save(pb, logo.c_str(), "png", nullptr, nullptr));
  // gdk_pixbuf_new hands over a reference, which is released once the image is on disk.
  g_object_unref(pb);
  // This one real export creates the folder and records the CSV as written, so the part before the
  // NUL would be accepted for opening.
  const std::string csv = path_of(call("export_period_csv", {{"reference", "2024-03-09"}, {"exportFolder", out}}));

  // The s suffix makes a std::string of the literal's full length. As a plain C string it would
  // end at the NUL, and nothing after it would be tested.
  const std::string folder = out.string() + "\0/elsewhere"s;
  const std::string folder_text = "Cannot create export folder " + folder + ": the path contains a NUL character";
  // Every other field holds a usable value, so the logo path is the only reason for save_config to
  // refuse the form.
  const json form = {{"checkUpdates", false},
                     {"consultantName", "Ann"},
                     {"consultantLogoPath", logo.string() + "\0.gif"s},
                     {"exportFolder", ""},
                     {"updateSourceUrl", ""},
                     {"dateFormat", "iso"},
                     {"weekStartDay", 1},
                     {"currencyCode", "EUR"},
                     {"currencySymbol", "\u20AC"},
                     {"consultantAddress", ""},
                     {"invoiceTerms", ""},
                     {"taxLabel", ""},
                     {"taxRate", 0},
                     {"paymentInstructions", ""},
                     {"invoiceNumberPrefix", "INV"},
                     {"nextInvoiceNumber", 1}};
  struct Case {
    const char* command;
    json args;
    std::string text;
  };
  const Case cases[] = {
      {"restore_data_backup",
       {{"backupPath", backup.string() + "\0.other"s}},
       "Cannot read backup " + backup.string() + "\0.other"s + ": the path contains a NUL character"},
      {"open_export_file", {{"path", csv + "\0.pdf"s}}, "File does not exist: " + csv + "\0.pdf"s},
      {"export_period_csv", {{"reference", "2024-03-09"}, {"exportFolder", folder}}, folder_text},
      {"export_invoice_html", {{"clientId", "acme"}, {"month", "2024-03-01"}, {"exportFolder", folder}}, folder_text},
      {"export_invoice_pdf", {{"clientId", "acme"}, {"month", "2024-03-01"}, {"exportFolder", folder}}, folder_text},
      {"export_data_backup", {{"exportFolder", folder}}, folder_text},
      {"validate_branding_image", {{"path", logo.string() + "\0.gif"s}}, "Selected logo file does not exist"},
      {"save_config", form, "Selected logo file does not exist"},
  };
  for (const Case& c : cases) {
    const Reply r = call(c.command, c.args);
    EXPECT_FALSE(r.ok) << c.command;
    EXPECT_EQ(r.body, c.text) << c.command;
  }

  // Nothing was restored, exported, opened or set.
  EXPECT_FALSE(fs::exists(data_file));
  // The one entry is the CSV exported above.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(fs::exists(env.config_home() / "vellamorth" / "vellamorth_config.json"));

  // A stored export folder is a text like any other.
  retainer::Config config = retainer::Config::load();
  // The NUL survives saving and loading: the error expected below contains the whole text,
  // including the part after it.
  config.export_folder = folder;
  ASSERT_TRUE(retainer::Config::save(config).ok());
  // Without an exportFolder argument the command takes the stored folder, which must meet the same
  // refusal as one sent by the page.
  const Reply from_setting = call("export_period_csv", {{"reference", "2024-03-09"}});
  EXPECT_FALSE(from_setting.ok);
  EXPECT_EQ(from_setting.body, folder_text);
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vellamorth::app

namespace vellamorth::app {
namespace {

TEST_F(ExportCommandsTest, InvoicePdf) {
  const std::string pdf =
      path_of(call("export_invoice_pdf", {{"clientId", "acme"}, {"month", "2024-03-01"}, {"exportFolder", out}}));
  // The same name as the HTML export with another extension, so both can lie in one folder.
  EXPECT_EQ(pdf, (out / "vellamorth-invoice-inv-001.pdf").string());
  EXPECT_TRUE(was_written_this_run(pdf));
  auto bytes = core::read_file(pdf);
  ASSERT_TRUE(bytes);
  // With a start position of 0, rfind looks only at the beginning, which makes this a test for the
  // PDF signature as a prefix.
  EXPECT_EQ(bytes->rfind("%PDF-", 0), 0u);
  // A null folder falls back to the downloads folder, as with the HTML export.
  EXPECT_EQ(
      path_of(call("export_invoice_pdf", {{"clientId", "acme"}, {"month", "2024-03-01"}, {"exportFolder", nullptr}})),
      (env.download_dir() / "vellamorth-invoice-inv-001.pdf").string());

  const Reply missing = call("export_invoice_pdf", {{"clientId", "acme"}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.body,
            "invalid args `month` for command `export_invoice_pdf`: command export_invoice_pdf missing required key "
            "month");
  // The arguments are well formed here, so the refusal comes from the lookup and carries no
  // "invalid args" text.
  const Reply not_found = call("export_invoice_pdf", {{"clientId", "acme"}, {"month", "2024-04-01"}});
  EXPECT_FALSE(not_found.ok);
  EXPECT_EQ(not_found.body, "Invoice not found");
}

}  // namespace
}  // namespace vellamorth::app
