// save_config: the settings form as the page sends it, its rules, the branding it prepares and
// the week-start migration it runs under the store lock.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "app/dispatcher.hpp"
#include "app/transport.hpp"
#include "core/dates.hpp"
#include "core/fs.hpp"
#include "fault_env.hpp"
#include "retainer/config.hpp"
#include "retainer/data_store.hpp"
#include "retainer/settings_form.hpp"
#include "test_env.hpp"

namespace vellamorth::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using retainer::Config;
using retainer::DataStore;

// A PNG of the given size, written with gdk-pixbuf.
void write_png(const fs::path& p, int width, int height) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  ASSERT_NE(pb, nullptr);
  // A new pixbuf has undefined pixels; filling it gives the same image on each run.
  gdk_pixbuf_fill(pb, 0x336699ff);
  GError* err = nullptr;
  const gboolean ok = gdk_pixbuf_save(pb, p.c_str(), "png", &err, nullptr);
  // Released before the check below, because a failed ASSERT returns from the function at once.
  g_object_unref(pb);
  if (!ok) g_clear_error(&err);
  // A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on.
  ASSERT_TRUE(ok);
}

// Days that are not given stay empty: {"1"} sets the first day and leaves six blank.
retainer::RowData row(std::string notes, std::array<std::string, 7> days) {
  retainer::RowData r;
  r.clientId = "a";
  r.clientName = "Acme";
  r.notes = std::move(notes);
  r.days = std::move(days);
  return r;
}

// Sends the settings form through the dispatcher and then compares three places: the settings
// file, the data file and the weeks in memory. The store begins with one Monday-based week that is
// not yet saved, so a data file appears only when something has saved the store. Helpers take the
// store lock on the test thread to hold commands back or to read the weeks. Two worker threads let
// commands overlap.
class SaveConfigTest : public testing::Test {
 protected:
  // The store is built by make_store(), which reads data_file; that member must therefore be
  // declared before store.
  SaveConfigTest() : store(make_store()), ctx{runtime, store} {
    // LC_ALL and LC_MONETARY take precedence over LANG. With both unset, en_GB decides the
    // fallback currency, GBP with the pound sign, on every machine.
    env.unset("LC_MONETARY");
    env.unset("LC_ALL");
    env.set("LANG", "en_GB.UTF-8");
  }
  // Stops the workers while the store, the context and the table they use still exist.
  ~SaveConfigTest() override { runtime.shutdown(); }

  StoreState make_store() {
    DataStore ds;
    ds.path = data_file;
    // Hours on the first and the last day, Monday 18 and Sunday 24 May, so that another first day
    // splits the row over two weeks.
    ds.data.weeks["2026-05-18"] = {row("n", {"1h", "", "", "", "", "", "2"})};  // a Monday
    return StoreState(std::move(ds));
  }

  // The form as the page sends it, with the stored first day (Monday).
  static json form() {
    // The update address differs from what the tests store, so a form that overwrote the stored
    // one would be noticed.
    return json{{"checkUpdates", true},
                {"consultantName", "Ann"},
                {"consultantLogoPath", ""},
                {"exportFolder", ""},
                {"updateSourceUrl", "https://elsewhere.test/latest.json"},
                {"dateFormat", "iso"},
                {"weekStartDay", 1},
                {"currencyCode", "EUR"},
                {"currencySymbol", "\u20AC"},
                {"consultantAddress", ""},
                {"invoiceTerms", "Net 30"},
                {"taxLabel", "VAT"},
                {"taxRate", 20},
                {"paymentInstructions", ""},
                {"invoiceNumberPrefix", "INV"},
                {"nextInvoiceNumber", 7}};
  }
  static json form_with(const std::string& key, json value) {
    // Changes one value of a valid form, so the outcome can be put down to that key alone.
    json f = form();
    f[key] = std::move(value);
    return f;
  }

  Reply call(std::string name, json payload = json::object()) {
    // Counted before sending, so the wait cannot miss a reply that comes at once.
    const std::size_t before = transport.count();
    dispatch_or_not_found(table, ctx, transport.call(std::move(name), std::move(payload)));
    EXPECT_TRUE(transport.wait_for(before + 1));
    return transport.received().back().reply;
  }

  // Holds the store lock on the test thread, so that store commands queue behind it.
  StoreState::Guard hold_store() {
    // The promise is shared because it cannot be copied, while the callback may have to be; it
    // also stays alive for as long as the callback does.
    auto granted = std::make_shared<std::promise<StoreState::Guard>>();
    auto f = granted->get_future();
    store.lock(runtime, [granted](StoreState::Guard g) { granted->set_value(std::move(g)); });
    // Blocks until the lock is granted. The caller then has to unlock before waiting for any
    // command that needs the store.
    return f.get();
  }

  // The weeks as the store holds them, read under the store lock.
  retainer::WeekMap weeks() {
    retainer::WeekMap out;
    std::promise<void> done;
    // The callback refers to local variables, so the function must not return before it is done;
    // the wait below ensures that. Calling this while the test holds the store lock would wait
    // forever.
    store.lock(runtime, [&](StoreState::Guard g) {
      out = g->data.weeks;
      done.set_value();
    });
    done.get_future().wait();
    return out;
  }

  fs::path settings_file() const { return env.config_home() / "vellamorth" / "vellamorth_config.json"; }
  fs::path branding_dir() const { return env.data_home() / "vellamorth" / "branding"; }
  // The file must exist, since the result is taken without a check.
  std::string contents(const fs::path& p) const { return *core::read_file(p); }

  TempEnv env;
  fs::path data_file = env.data_home() / "vellamorth" / "vellamorth_data.json";
  Runtime runtime{2};
  StoreState store;
  AppContext ctx;
  CommandTable table = make_command_table();
  test::Transport transport;
};

TEST_F(SaveConfigTest, EachValueIsStoredByItsRule) {
  struct Case {
    const char* key;
    json value;
    // Fields of different types are turned into JSON, so that texts, numbers and flags fit one
    // table and one comparison.
    std::function<json(const Config&)> field;
    json stored;
  };
  const auto symbol = [](const Config& c) { return json(c.currency_symbol); };
  const auto code = [](const Config& c) { return json(c.currency_code); };
  // The rules seen from outside: texts are trimmed, and a symbol keeps at most four characters,
  // "Fr.CHF" becoming "Fr.C". A currency code without three letters falls back to the locale. Tax
  // is held between 0 and 100, so -5 gives 0 and 150 gives 100. An invoice number of 0 becomes 1,
  // and 4294967295, the largest 32-bit value, is kept. The prefix loses its slash.
  const Case cases[] = {
      {"currencySymbol", "  kr.  ", symbol, "kr."},
      {"currencySymbol", "Fr.CHF", symbol, "Fr.C"},
      {"currencySymbol", "   ", symbol, "\u00A3"},  // the locale's symbol
      {"currencyCode", " eur ", code, "EUR"},
      {"currencyCode", "EURO", code, "GBP"},  // the locale's code, although the symbol is "€"
      {"currencyCode", "", code, "GBP"},
      {"taxRate", -5, [](const Config& c) { return json(c.tax_rate); }, 0.0},
      {"taxRate", 150, [](const Config& c) { return json(c.tax_rate); }, 100.0},
      {"taxRate", 7.5, [](const Config& c) { return json(c.tax_rate); }, 7.5},
      {"nextInvoiceNumber", 0, [](const Config& c) { return json(c.next_invoice_number); }, 1},
      {"nextInvoiceNumber", 4294967295u, [](const Config& c) { return json(c.next_invoice_number); }, 4294967295u},
      {"invoiceTerms", "   ", [](const Config& c) { return json(c.invoice_terms); }, "Due on receipt"},
      {"invoiceTerms", " Net 14 ", [](const Config& c) { return json(c.invoice_terms); }, "Net 14"},
      {"taxLabel", "", [](const Config& c) { return json(c.tax_label); }, "Tax"},
      {"consultantName", " Ann Lee ", [](const Config& c) { return json(c.consultant_name); }, "Ann Lee"},
      {"consultantAddress", " 1 Road\nTown\n", [](const Config& c) { return json(c.consultant_address); },
       "1 Road\nTown"},
      {"exportFolder", " /tmp/out ", [](const Config& c) { return json(c.export_folder); }, "/tmp/out"},
      {"paymentInstructions", " IBAN ", [](const Config& c) { return json(c.payment_instructions); }, "IBAN"},
      {"dateFormat", " us ", [](const Config& c) { return json(c.date_format); }, "us"},
      {"dateFormat", "weird", [](const Config& c) { return json(c.date_format); }, "local"},
      {"invoiceNumberPrefix", " r/1 ", [](const Config& c) { return json(c.invoice_number_prefix); }, "r1"},
      {"checkUpdates", false, [](const Config& c) { return json(c.check_updates); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value.dump());
    // Each form carries all the other values afresh, so no case inherits anything from the one
    // before.
    const Reply r = call("save_config", form_with(c.key, c.value));
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_EQ(r.body, "null");
    // The reply is only null, so the stored value is read back from the settings file.
    EXPECT_EQ(c.field(Config::load()), c.stored);
  }
}

TEST_F(SaveConfigTest, KeepsTheViewPreferencesTheSetUpFlagAndTheStoredUpdateAddress) {
  // None of these values is part of the settings form, so saving the form has to carry them over
  // from the stored settings.
  ASSERT_TRUE(call("save_ui_prefs", json{{"compactView", true},
                                         {"notesWrap", true},
                                         {"burnCompact", true},
                                         {"clientTabs", true},
                                         {"activeClientId", "client-17"},
                                         {"autoSave", false}})
                  .ok);
  ASSERT_TRUE(call("set_onboarding_completed").ok);
  ASSERT_TRUE(retainer::update_config([](Config& c) -> Status {
    // The spaces around the address are deliberate: they show that a stored address is kept
    // exactly and not trimmed.
    c.update_source_url = " https://mine.test/m.json ";
    c.crash_reporting_enabled = true;
    return {};
  }));

  ASSERT_TRUE(call("save_config", form()).ok);
  Config c = Config::load();
  EXPECT_TRUE(c.compact_view && c.notes_wrap && c.burn_compact && c.client_tabs && c.crash_reporting_enabled);
  EXPECT_FALSE(c.auto_save);
  EXPECT_EQ(c.active_client_id, "client-17");
  EXPECT_TRUE(c.onboarding_completed);
  EXPECT_EQ(c.update_source_url, " https://mine.test/m.json ");

  ASSERT_TRUE(retainer::update_config([](Config& cfg) -> Status {
    // A blank stored address is replaced by the built-in default, and still not by the one in the
    // form.
    cfg.update_source_url = "  ";
    return {};
  }));
  ASSERT_TRUE(call("save_config", form()).ok);
  EXPECT_EQ(Config::load().update_source_url, retainer::kDefaultUpdateSourceUrl);
}

TEST_F(SaveConfigTest, TheLogoDecidesTheThreeLogoPaths) {
  // Images of an earlier logo stay wherever the form points now.
  fs::create_directories(branding_dir());
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the first command runs.
  std::ofstream(branding_dir() / "consultant-icon.png") << "earlier";
  const fs::path small = env.path() / "small.png";
  // 800 pixels a side is too small for the branding images, while the 1024 used further down is
  // enough.
  write_png(small, 800, 800);

  // Spaces alone count as no logo, and without a logo the two derived paths are cleared as well.
  for (const char* blank : {"", "   "}) {
    ASSERT_TRUE(call("save_config", form_with("consultantLogoPath", blank)).ok);
    const Config c = Config::load();
    EXPECT_EQ(c.consultant_logo_path, "");
    EXPECT_EQ(c.consultant_logo_icon_path, "");
    EXPECT_EQ(c.consultant_invoice_logo_path, "");
  }

  // Too small: not a failure; the paths are stored and no image is written.
  ASSERT_TRUE(call("save_config", form_with("consultantLogoPath", " " + small.string() + " ")).ok);
  Config c = Config::load();
  EXPECT_EQ(c.consultant_logo_path, small.string());
  // The derived paths are fixed names in the branding folder and are stored whether or not the
  // images could be made.
  EXPECT_EQ(c.consultant_logo_icon_path, (branding_dir() / "consultant-icon.png").string());
  EXPECT_EQ(c.consultant_invoice_logo_path, (branding_dir() / "consultant-invoice-logo.png").string());
  EXPECT_EQ(contents(branding_dir() / "consultant-icon.png"), "earlier");
  EXPECT_FALSE(fs::exists(branding_dir() / "consultant-invoice-logo.png"));

  // Large enough: both images are made.
  const fs::path logo = env.path() / "logo.png";
  write_png(logo, 1024, 1024);
  ASSERT_TRUE(call("save_config", form_with("consultantLogoPath", logo.string())).ok);
  EXPECT_NE(contents(branding_dir() / "consultant-icon.png"), "earlier");
  EXPECT_TRUE(fs::exists(branding_dir() / "consultant-invoice-logo.png"));

  // A missing file ends the command before the settings are written.
  const std::string before = contents(settings_file());
  const Reply r = call("save_config", form_with("consultantLogoPath", (env.path() / "nope.png").string()));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.body, "Selected logo file does not exist");
  EXPECT_EQ(contents(settings_file()), before);
}

// A logo cut short is an error of the whole command: neither the settings nor any branding file
// is written, and the images of an earlier logo stay as they were.
TEST_F(SaveConfigTest, ADamagedLogoFailsBeforeAnythingIsWritten) {
  const fs::path whole = env.path() / "whole.png";
  write_png(whole, 1024, 1024);
  const fs::path cut = env.path() / "cut.png";
  // The first 300 bytes keep the PNG signature and the header with its 1024 by 1024 size. The file
  // therefore passes as a large enough PNG, and only the image data stops short.
  ASSERT_TRUE(core::write_file_direct(cut, contents(whole).substr(0, 300)));
  // Creates the settings file, which contents() needs in the first round.
  ASSERT_TRUE(call("save_config", form()).ok);

  // The round without a logo has to come first: saving the whole logo creates the branding folder,
  // whose absence that round checks.
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "with an earlier logo" : "without a logo");
    if (earlier) {
      ASSERT_TRUE(call("save_config", form_with("consultantLogoPath", whole.string())).ok);
    }
    const std::string settings = contents(settings_file());
    // Without an earlier logo there is no image to read, so the texts stay empty and are not
    // compared.
    const std::string icon = earlier ? contents(branding_dir() / "consultant-icon.png") : "";
    const std::string logo = earlier ? contents(branding_dir() / "consultant-invoice-logo.png") : "";

    const Reply r = call("save_config", form_with("consultantLogoPath", cut.string()));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.body, "The image file ends before the image data does");
    EXPECT_EQ(contents(settings_file()), settings);
    if (earlier) {
      EXPECT_EQ(contents(branding_dir() / "consultant-icon.png"), icon);
      EXPECT_EQ(contents(branding_dir() / "consultant-invoice-logo.png"), logo);
    } else {
      EXPECT_FALSE(fs::exists(branding_dir()));
    }
  }
}

TEST_F(SaveConfigTest, ArgumentErrorsWriteNothing) {
  json missing = form();
  // The form is complete but for this key, so the error must name it.
  missing.erase("nextInvoiceNumber");
  struct Case {
    json payload;
    // Values just outside the accepted ranges: 256 and -1 for the day, and 4294967296, one more
    // than the largest invoice number. The text "true" is not taken for a boolean, and a required
    // text may not be null.
    std::string text;
  } cases[] = {
      {missing,
       "invalid args `nextInvoiceNumber` for command `save_config`: command save_config missing required key "
       "nextInvoiceNumber"},
      {form_with("weekStartDay", 256), "invalid args `weekStartDay` for command `save_config`: "},
      {form_with("weekStartDay", -1), "invalid args `weekStartDay` for command `save_config`: "},
      {form_with("nextInvoiceNumber", 4294967296), "invalid args `nextInvoiceNumber` for command `save_config`: "},
      {form_with("checkUpdates", "true"), "invalid args `checkUpdates` for command `save_config`: invalid type: "},
      {form_with("updateSourceUrl", nullptr), "invalid args `updateSourceUrl` for command `save_config`: "},
  };
  for (const Case& c : cases) {
    const Reply r = call("save_config", c.payload);
    EXPECT_FALSE(r.ok);
    // Only the beginning is compared, because the rest of some messages is left open in the table.
    EXPECT_THAT(r.body, testing::StartsWith(c.text));
  }
  // No earlier command ran in this test, so either file could only come from a refused form.
  EXPECT_FALSE(fs::exists(settings_file()));
  EXPECT_FALSE(fs::exists(data_file));
}

TEST_F(SaveConfigTest, AChangedFirstDayMovesTheWeeksUnderTheStoreLockAfterTheSettingsAreWritten) {
  ASSERT_TRUE(call("save_config", form()).ok);  // Monday, as stored: the weeks are not touched
  EXPECT_FALSE(fs::exists(data_file));

  // With the store lock held elsewhere the command writes the settings, then waits for the lock.
  StoreState::Guard held = hold_store();
  const std::size_t before = transport.count();
  // Dispatched directly, because call() would wait for a reply that cannot come while this test
  // holds the lock.
  dispatch_command(table, ctx, transport.call("save_config", form_with("weekStartDay", 9)));
  // The day 9 is stored as 6, the highest one, and not wrapped round to 2. Seeing it in the file
  // proves that the settings are written before the lock is granted.
  ASSERT_TRUE(test::eventually([&] { return Config::load().week_start_day == 6; }));
  // The settings are on disk, but the command is not finished and must not have answered yet.
  EXPECT_EQ(transport.count(), before);
  held.unlock();
  ASSERT_TRUE(transport.wait_for(before + 1));
  EXPECT_TRUE(transport.received().back().reply.ok);

  // Saturday-based weeks now, in memory and in the file.
  const retainer::WeekMap want = {{"2026-05-16", {row("n", {"", "", "1h", "", "", "", ""})}},
                                  {"2026-05-23", {row("n", {"", "2", "", "", "", "", ""})}}};
  EXPECT_EQ(weeks(), want);
  EXPECT_EQ(DataStore::load_from(data_file).data.weeks, want);
  EXPECT_EQ(call("get_week_rows", json{{"weekStart", "2026-05-23"}}).body,
            R"([{"clientId":"a","clientName":"Acme","project":"","notes":"n","days":["","2","","","","",""]}])");

  // The same day again takes no lock and leaves the data file alone.
  fs::remove(data_file);
  held = hold_store();
  // The lock is still held, so a reply can arrive only if the command never asks for it.
  ASSERT_TRUE(call("save_config", form_with("weekStartDay", 6)).ok);
  held.unlock();
  EXPECT_FALSE(fs::exists(data_file));
}

TEST_F(SaveConfigTest, AFailedSaveOfTheMigrationLeavesTheWeeksAndTheSettingsAsTheyWere) {
  // A data file far larger than the settings file, so that only its write can fail.
  store.lock(runtime, [](StoreState::Guard g) {
    // Four hundred rows bring the data file above 32'000 bytes, twice the limit set below, while
    // the settings file stays under it.
    for (int i = 0; i < 400; ++i) g->data.weeks["2026-05-18"].push_back(row("note " + std::to_string(i), {"1"}));
    EXPECT_TRUE(g->save());
  });
  ASSERT_TRUE(call("save_config", form()).ok);
  const std::string settings_before = contents(settings_file());
  const std::string data_before = contents(data_file);
  ASSERT_GT(data_before.size(), 32'000u);
  // Read through a command, this is the state in memory, which must be undone as well as the
  // files.
  const std::string rows_before = call("get_week_rows", json{{"weekStart", "2026-05-18"}}).body;

  Reply r;
  {
    // Lasts only for this block, so the limit is lifted before the files are compared. The
    // settings for Sunday are written first and fit; the data file does not, so the settings have
    // to be written once more with the old day.
    test::FileSizeLimit limit(16'000);
    r = call("save_config", form_with("weekStartDay", 0));
  }
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.body, "File too large (os error 27)");
  EXPECT_EQ(contents(settings_file()), settings_before);
  EXPECT_EQ(contents(data_file), data_before);
  EXPECT_EQ(call("get_week_rows", json{{"weekStart", "2026-05-18"}}).body, rows_before);
  // 17 May is the Sunday on which the moved week would have started. It is empty, so no
  // half-finished migration stays in memory.
  EXPECT_EQ(call("get_week_rows", json{{"weekStart", "2026-05-17"}}).body, "[]");
}

TEST_F(SaveConfigTest, WhenTheFirstDayCannotBeSetBackTheErrorSaysSo) {
  // The settings must already name Sunday: a migration for a day they do not name is left to
  // another form and would not try to save.
  ASSERT_TRUE(call("save_config", form_with("weekStartDay", 0)).ok);
  // From Monday to Sunday, built by hand so that the migration can run with its own limit, apart
  // from the form.
  const retainer::WeekStartChange change{1, 0};
  Status s;
  store.lock(runtime, [&](StoreState::Guard g) {
    // Sixteen bytes are too few for either file, so saving the weeks fails and so does putting the
    // old day back.
    test::FileSizeLimit full(16);
    s = retainer::migrate_for_settings_form(*g, change);
  });
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(),
            "File too large (os error 27); setting the first day of the week back to 1 failed as well: File too "
            "large (os error 27)");
  // The day could not be set back, so the settings still name Sunday, and the error text is what
  // tells the user.
  EXPECT_EQ(Config::load().week_start_day, 0);
}

// Two forms whose migrations reach the store lock in the other order than their settings were
// written: the earlier form's migration finds that the settings name another day and leaves the
// weeks to the later form's, so the weeks end up stored for the day the settings name.
TEST_F(SaveConfigTest, AMigrationOvertakenByALaterFormIsLeftToThatForm) {
  retainer::SettingsForm sunday;
  sunday.week_start_day = 0;
  retainer::SettingsForm wednesday;
  wednesday.week_start_day = 3;
  // Both forms are written before either migration runs, so the settings name Wednesday from here
  // on.
  const auto first = retainer::save_settings_form(sunday);
  const auto second = retainer::save_settings_form(wednesday);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->changed() && second->changed());
  store.lock(runtime, [&](StoreState::Guard g) {
    // The later form's migration goes first and moves the weeks to Wednesday. The earlier one then
    // finds 3 in the settings where it expects 0 and returns success without moving anything.
    EXPECT_TRUE(retainer::migrate_for_settings_form(*g, *second));
    EXPECT_TRUE(retainer::migrate_for_settings_form(*g, *first));
  });
  EXPECT_EQ(Config::load().week_start_day, 3);
  // Each week in the file has to start on a Wednesday: Monday 18 May now belongs to the week of 13
  // May, and Sunday 24 May to that of 20 May.
  for (const auto& [key, rows] : DataStore::load_from(data_file).data.weeks)
    EXPECT_EQ(core::weekday(*core::parse_date(key)), 3u) << key;
}

// Forms, view preferences and invoice numbering at once: every call answers, the view
// preferences written last survive, and the weeks end up stored for the first day the settings
// name, whichever form's migration ran last.
TEST_F(SaveConfigTest, ConcurrentWritersLoseNoChangeAndNeverDeadlock) {
  // Gives reassign_invoice_number an invoice to find for this client and month; without it that
  // command could not succeed.
  store.lock(runtime, [](StoreState::Guard g) {
    retainer::InvoiceRecord inv;
    inv.clientId = "a";
    inv.month = "2026-05-01";
    g->data.invoices.push_back(inv);
  });
  constexpr int kRounds = 24;
  std::size_t sent = 0;
  // Nothing waits inside the loop, so the commands of many rounds overlap on the two workers. The
  // remainder by 7 takes the first day through the whole week, so successive forms always ask for
  // another one.
  for (int i = 0; i < kRounds; ++i) {
    dispatch_command(table, ctx, transport.call("save_config", form_with("weekStartDay", i % 7), "form"));
    dispatch_command(
        table, ctx,
        transport.call("reassign_invoice_number", json{{"clientId", "a"}, {"month", "2026-05-01"}}, "number"));
    dispatch_command(table, ctx,
                     transport.call("save_ui_prefs",
                                    json{{"compactView", true},
                                         {"notesWrap", false},
                                         {"burnCompact", true},
                                         {"clientTabs", false},
                                         {"activeClientId", "client-" + std::to_string(i)},
                                         {"autoSave", true}},
                                    "prefs"));
    sent += 3;
  }
  // Three commands in each of 24 rounds make 72 replies. A deadlock would show here as replies
  // that never arrive.
  ASSERT_TRUE(transport.wait_for(sent));
  // The tag given with each call tells which kind of command failed.
  for (const auto& r : transport.received()) EXPECT_TRUE(r.reply.ok) << r.tag << ": " << r.reply.body;

  const Config c = Config::load();
  // The last preferences sent name client-23. A form that wrote back settings it had read earlier
  // would bring an older client back.
  EXPECT_EQ(c.active_client_id, "client-" + std::to_string(kRounds - 1));
  EXPECT_TRUE(c.compact_view && c.burn_compact && c.auto_save);
  EXPECT_EQ(c.consultant_name, "Ann");
  // Which form ends up last is not fixed, so the weeks are compared with the day the settings name
  // and not with a constant, first in memory and then in the file.
  for (const auto& [key, rows] : weeks()) EXPECT_EQ(core::weekday(*core::parse_date(key)), c.week_start_day) << key;
  for (const auto& [key, rows] : DataStore::load_from(data_file).data.weeks)
    EXPECT_EQ(core::weekday(*core::parse_date(key)), c.week_start_day) << key;
}

}  // namespace
}  // namespace vellamorth::app
