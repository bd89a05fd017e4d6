// Every command whose argument names a file or a folder, given a text with a NUL character in
// it: the system would stop reading the name at the NUL and reach another file, so each refuses
// it with its own text for a path it cannot use, and nothing is read, written or opened.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/dispatcher.hpp"
#include "app/opener.hpp"
#include "app/transport.hpp"
#include "app/written_files.hpp"
#include "core/fs.hpp"
#include "retainer/config.hpp"
#include "retainer/data_store.hpp"
#include "test_env.hpp"

namespace vellamorth::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::string_literals;

// Members are built in the order of their declaration and the constructor relies on it: env gives
// data_file its folder, make_store() reads data_file, and ctx refers to runtime and store. Moving
// one of them above what it depends on would read an unbuilt member.
class PathArgumentsTest : public testing::Test {
 protected:
  PathArgumentsTest() : store(make_store()), ctx{runtime, store} {
    // The replacement opener records the path and replies with success, so a command that wrongly
    // got as far as opening something would show up twice: as an ok reply and as an entry in
    // opened.
    set_system_opener([this](const fs::path& p, const ReplyFn& reply) {
      opened.push_back(p);
      reply(Reply::null());
    });
    fs::create_directories(out);
  }
  ~PathArgumentsTest() override {
    // The workers are stopped first, while the store and the transport that their tasks use still
    // exist. The opener captures this and is global to the program, so it is taken back before the
    // fixture goes.
    runtime.shutdown();
    set_system_opener(nullptr);
    forget_written_files();
  }

  // The client and the invoice record match the arguments of the invoice exports below ("acme",
  // "2024-03-01"), so those commands have an existing invoice to name and the folder is the one
  // bad argument.
  StoreState make_store() {
    retainer::DataStore ds;
    ds.path = data_file;
    retainer::Client c;
    c.id = "acme";
    c.name = "Acme Corp.";
    ds.data.clients.push_back(c);
    retainer::InvoiceRecord r;
    r.clientId = "acme";
    r.month = "2024-03-01";
    r.invoiceNumber = "INV-001";
    ds.data.invoices.push_back(r);
    return StoreState(std::move(ds));
  }

  Reply call(std::string name, json payload) {
    // The count is taken before the dispatch because the reply may arrive on a worker at once.
    // With one call under way at a time, reply number before + 1 is this call's, and back()
    // returns it.
    const std::size_t before = transport.count();
    dispatch_or_not_found(table, ctx, transport.call(std::move(name), std::move(payload)));
    EXPECT_TRUE(transport.wait_for(before + 1));
    return transport.received().back().reply;
  }

  // The whole form is filled in, so the logo path is the one value that varies between callers.
  static json settings_form(const std::string& logo) {
    return json{{"checkUpdates", false},
                {"consultantName", "Ann"},
                {"consultantLogoPath", logo},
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
  }

  TempEnv env;
  fs::path data_file = env.data_home() / "vellamorth" / "vellamorth_data.json";
  fs::path out = env.path() / "out";
  Runtime runtime{1};
  StoreState store;
  AppContext ctx;
  CommandTable table = make_command_table();
  test::Transport transport;
  std::vector<fs::path> opened;
};

TEST_F(PathArgumentsTest, ATextWithANulNamesNoFile) {
  // The files that the text before the NUL names all exist and are usable.
  const fs::path backup = env.path() / "b.json";
  ASSERT_TRUE(core::write_file_atomic(backup, R"({"clients": [{"id": "restored"}]})").ok());
  const fs::path logo = env.path() / "logo.png";
  // The pixels of a new pixbuf are not initialised, which does not matter: the file just has to be
  // a real 16 by 16 PNG under the name before the NUL.
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 16, 16);
  ASSERT_TRUE(gdk_pixbuf_save(pb, logo.c_str(), "png", nullptr, nullptr));
  g_object_unref(pb);
  // This export succeeds and leaves one CSV in out, which is the single entry counted at the end.
  // Its reply is the path as a JSON string, used below as the existing file to open.
  const Reply csv = call("export_period_csv", {{"reference", "2024-03-09"}, {"exportFolder", out}});
  ASSERT_TRUE(csv.ok) << csv.body;
  const std::string written = json::parse(csv.body).get<std::string>();
  // With the data file gone, its absence after the loop shows that no refused command saved the
  // store. Removing a file that does not exist is not an error here.
  fs::remove(data_file);

  // The s suffix keeps the literal's full length. Without it the text would end at its leading NUL
  // and nothing would be appended, leaving the plain, usable folder out.
  const std::string folder = out.string() + "\0/elsewhere"s;
  const std::string folder_text = "Cannot create export folder " + folder + ": the path contains a NUL character";
  struct Case {
    const char* command;
    json args;
    // A std::string, since the expected texts contain the NUL themselves; as a C string they would
    // be cut there and the comparison would miss what follows.
    std::string text;
  };
  const Case cases[] = {
      {"restore_data_backup",
       {{"backupPath", backup.string() + "\0.other"s}},
       "Cannot read backup " + backup.string() + "\0.other"s + ": the path contains a NUL character"},
      {"open_export_file", {{"path", written + "\0.pdf"s}}, "File does not exist: " + written + "\0.pdf"s},
      {"export_period_csv", {{"reference", "2024-03-09"}, {"exportFolder", folder}}, folder_text},
      {"export_invoice_html", {{"clientId", "acme"}, {"month", "2024-03-01"}, {"exportFolder", folder}}, folder_text},
      {"export_invoice_pdf", {{"clientId", "acme"}, {"month", "2024-03-01"}, {"exportFolder", folder}}, folder_text},
      {"export_data_backup", {{"exportFolder", folder}}, folder_text},
      {"validate_branding_image", {{"path", logo.string() + "\0.gif"s}}, "Selected logo file does not exist"},
      {"save_config", settings_form(logo.string() + "\0.gif"s), "Selected logo file does not exist"},
  };
  for (const Case& c : cases) {
    const Reply r = call(c.command, c.args);
    EXPECT_FALSE(r.ok) << c.command;
    EXPECT_EQ(r.body, c.text) << c.command;
  }

  // Nothing was restored, exported, opened or set.
  EXPECT_FALSE(fs::exists(data_file));
  // The one entry is the CSV exported before the cases ran.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(fs::exists(env.config_home() / "vellamorth" / "vellamorth_config.json"));

  // A stored export folder is a text like any other.
  retainer::Config config = retainer::Config::load();
  // The next call leaves out exportFolder, so the folder comes from the saved settings and has to
  // be refused with the same text as one given as an argument.
  config.export_folder = folder;
  ASSERT_TRUE(retainer::Config::save(config).ok());
  const Reply from_setting = call("export_period_csv", {{"reference", "2024-03-09"}});
  EXPECT_FALSE(from_setting.ok);
  EXPECT_EQ(from_setting.body, folder_text);
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vellamorth::app
