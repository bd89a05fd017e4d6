// The settings commands as the page calls them.
#include "app/commands_settings.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/transport.hpp"
#include "core/fs.hpp"
#include "fault_env.hpp"
#include "retainer/config.hpp"
#include "test_env.hpp"

namespace vellamorth::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Fixture that runs the settings commands against a private config directory. Members are built in
// the order they are declared and destroyed in reverse, so the environment exists before the
// runtime and store and outlives them.
class SettingsCommandsTest : public testing::Test {
 protected:
  SettingsCommandsTest() {
    // The usual locale order is LC_ALL, then LC_MONETARY, then LANG. The first two are cleared so
    // that LANG decides, and en_GB gives the GBP and £ defaults that the first test expects.
    env.unset("LC_MONETARY");
    env.unset("LC_ALL");
    env.set("LANG", "en_GB.UTF-8");
    register_settings_commands(table);
  }
  // This body runs before the members are destroyed, so the runtime stops while the store, table
  // and transport still exist.
  ~SettingsCommandsTest() override { runtime.shutdown(); }

  // Runs a main-thread command; its reply has arrived when this returns.
  Reply call(const std::string& name, std::variant<json, RawBytes> payload = json::object()) {
    // There is no wait here: the count must have grown by exactly one when dispatch returns, so a
    // late or a double reply fails the check.
    const std::size_t before = transport.count();
    EXPECT_TRUE(dispatch_command(table, ctx, transport.call(name, std::move(payload))));
    EXPECT_EQ(transport.count(), before + 1);
    return transport.received().back().reply;
  }

  // A complete, valid payload that tests copy and then damage. The padded id makes trimming
  // visible, and autoSave is false because the default is true, so a value that was not stored
  // would show.
  static json prefs() {
    return json{{"compactView", true},
                {"notesWrap", false},
                {"burnCompact", true},
                {"clientTabs", true},
                {"activeClientId", "  client-17 "},
                {"autoSave", false}};
  }

  fs::path file() const { return env.config_home() / "vellamorth" / "vellamorth_config.json"; }

  TempEnv env;
  Runtime runtime{1};
  StoreState store{retainer::DataStore{}};
  AppContext ctx{runtime, store};
  CommandTable table;
  test::Transport transport;
};

TEST_F(SettingsCommandsTest, GetConfigWithoutFilesRepliesAllDefaultsUnderCamelCaseKeys) {
  // The unknown key must not disturb the reply.
  const Reply r = call("get_config", json{{"ignored", 1}});
  ASSERT_TRUE(r.ok);
  // Compared as text, not as parsed JSON, so that key order and number form (0.0, not 0) are
  // pinned too.
  EXPECT_EQ(r.body,
            "{\"checkUpdates\":true,\"consultantName\":\"\",\"consultantLogoPath\":\"\","
            "\"consultantLogoIconPath\":\"\",\"consultantInvoiceLogoPath\":\"\",\"exportFolder\":\"\","
            "\"updateSourceUrl\":\"" +
                std::string(retainer::kDefaultUpdateSourceUrl) +
                "\",\"dateFormat\":\"local\",\"weekStartDay\":1,"
                "\"currencyCode\":\"GBP\",\"currencySymbol\":\"\u00A3\",\"consultantAddress\":\"\","
                "\"invoiceTerms\":\"Due on receipt\",\"taxLabel\":\"Tax\",\"taxRate\":0.0,"
                "\"paymentInstructions\":\"\",\"invoiceNumberPrefix\":\"INV\",\"nextInvoiceNumber\":1,"
                "\"compactView\":false,\"notesWrap\":false,\"burnCompact\":false,\"clientTabs\":false,"
                "\"activeClientId\":\"\",\"autoSave\":true,\"onboardingCompleted\":false,"
                "\"crashReportingEnabled\":false}");
  // Reading the defaults must not write them out.
  EXPECT_FALSE(fs::exists(file()));
}

// Four stored values need repair on reading: 9 is brought down to 6, "chf" is upper-cased, "r/1"
// loses its slash, and the integer 16 is replied as 16.0.
TEST_F(SettingsCommandsTest, GetConfigRepliesTheStoredSettingsNormalised) {
  fs::create_directories(file().parent_path());
  ASSERT_TRUE(core::write_file_direct(
      file(), R"({"tax_rate": 16, "week_start_day": 9, "currency_code": "chf", "invoice_number_prefix": "r/1"})"));
  const Reply r = call("get_config");
  ASSERT_TRUE(r.ok);
  const json j = json::parse(r.body);
  // The reply has the full set of 26 keys although the file holds four.
  EXPECT_EQ(j.size(), 26u);
  // Checked on the raw text because parsed JSON treats 16 and 16.0 as equal.
  EXPECT_THAT(r.body, testing::HasSubstr("\"taxRate\":16.0,"));
  EXPECT_EQ(j["weekStartDay"], 6);
  EXPECT_EQ(j["currencyCode"], "CHF");
  EXPECT_EQ(j["invoiceNumberPrefix"], "r1");
  // A file without the auto-save key reads as false, while having no file at all gives true, as in
  // the test above.
  EXPECT_EQ(j["autoSave"], false);
}

TEST_F(SettingsCommandsTest, SaveUiPrefsStoresTheSixValuesAndRepliesNull) {
  retainer::Config before = retainer::default_config();
  // A setting outside the six. It must survive the save, which shows that the command changes the
  // stored config and does not replace it with defaults.
  before.consultant_name = "Ann";
  ASSERT_TRUE(retainer::Config::save(before));

  const Reply r = call("save_ui_prefs", prefs());
  ASSERT_TRUE(r.ok) << r.body;
  EXPECT_EQ(r.body, "null");
  const retainer::Config after = retainer::Config::load();
  EXPECT_TRUE(after.compact_view);
  EXPECT_FALSE(after.notes_wrap);
  EXPECT_TRUE(after.burn_compact);
  EXPECT_TRUE(after.client_tabs);
  EXPECT_EQ(after.active_client_id, "client-17");
  EXPECT_FALSE(after.auto_save);
  EXPECT_EQ(after.consultant_name, "Ann");

  // An empty id is a valid value and clears the stored one.
  json empty_id = prefs();
  empty_id["activeClientId"] = "";
  ASSERT_TRUE(call("save_ui_prefs", empty_id).ok);
  EXPECT_EQ(retainer::Config::load().active_client_id, "");
}

TEST_F(SettingsCommandsTest, SaveUiPrefsArgumentErrorsStoreNothing) {
  struct Case {
    const char* key;
    // A missing key and a JSON null are different cases: nullopt erases the key, while
    // json(nullptr) sends a null, which is reported as a wrong type.
    std::optional<json> value;  // none: the key is left out
    std::string detail;
  };
  const Case cases[] = {
      {"autoSave", std::nullopt, "command save_ui_prefs missing required key autoSave"},
      {"compactView", std::nullopt, "command save_ui_prefs missing required key compactView"},
      {"compactView", "true", "invalid type: string \"true\", expected a boolean"},
      {"clientTabs", 1, "invalid type: integer `1`, expected a boolean"},
      {"activeClientId", 17, "invalid type: integer `17`, expected a string"},
      {"activeClientId", json(nullptr), "invalid type: null, expected a string"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh valid payload, so its one damaged key is the sole cause of the
    // error.
    json payload = prefs();
    if (c.value) {
      payload[c.key] = *c.value;
    } else {
      payload.erase(c.key);
    }
    const Reply r = call("save_ui_prefs", payload);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.body, "invalid args `" + std::string(c.key) + "` for command `save_ui_prefs`: " + c.detail);
  }
  // Decoding stops at the first bad argument, in the documented order.
  json two_bad = prefs();
  // notesWrap comes before autoSave in that order, so its wrong type is reported and the missing
  // autoSave is not.
  two_bad["notesWrap"] = "no";
  two_bad.erase("autoSave");
  EXPECT_THAT(call("save_ui_prefs", two_bad).body, testing::StartsWith("invalid args `notesWrap`"));

  // A bytes payload has no keys, so the error names the first argument, compactView.
  EXPECT_EQ(call("save_ui_prefs", RawBytes{1, 2}).body,
            "invalid args `compactView` for command `save_ui_prefs`: command save_ui_prefs expected a value for "
            "key compactView but the IPC call used a bytes payload");
  // Holds after all the refused calls above: arguments are decoded before anything is saved.
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(SettingsCommandsTest, SetOnboardingCompletedCreatesTheFile) {
  // The argument is false, yet the stored flag is expected to be true: the command marks
  // onboarding as done whatever value is sent.
  const Reply r = call("set_onboarding_completed", json{{"completed", false}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.body, "null");
  retainer::Config want = retainer::default_config();
  want.onboarding_completed = true;
  // Comparing whole configs also shows that the other settings were written with their defaults.
  EXPECT_EQ(retainer::Config::load(), want);
}

TEST_F(SettingsCommandsTest, AFailedSaveRepliesItsErrorText) {
  test::FileSizeLimit full(0);  // no file can take a byte: every save fails at its first write
  const Reply prefs_reply = call("save_ui_prefs", prefs());
  EXPECT_FALSE(prefs_reply.ok);
  // The message comes from the operating system, so just its ending with the error number is
  // matched.
  EXPECT_THAT(prefs_reply.body, testing::MatchesRegex(".* \\(os error [0-9]+\\)"));
  // Sent without arguments, and the answer is still the save error, not a complaint about a
  // missing key.
  const Reply onboarding = call("set_onboarding_completed");
  EXPECT_FALSE(onboarding.ok);
  EXPECT_EQ(onboarding.body, prefs_reply.body);
  EXPECT_FALSE(fs::exists(file()));
}

}  // namespace
}  // namespace vellamorth::app
