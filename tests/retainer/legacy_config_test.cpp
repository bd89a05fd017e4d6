// The legacy key = value settings file.
#include "retainer/legacy_config.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

// Each case passes one settings text to read_legacy_config and compares the whole Config with the
// defaults as changed by the case's function, so a field altered by accident fails the case too.
// The fixture fixes the locale before either side is built, since the currency defaults follow it.
// A further test covers parse_bool on its own, whose strict reading also decides the boolean keys
// in the table.
struct LegacyCase {
  const char* name;
  std::string text;
  std::function<void(Config&)> expected;  // applied to default_config()
};

class LegacyConfigTest : public testing::TestWithParam<LegacyCase> {
 protected:
  LegacyConfigTest() {
    // LC_ALL takes precedence over LC_MONETARY, and that over LANG, so both must be gone for LANG
    // to decide the currency. The environment member is declared below but is already built when
    // this body runs.
    env.unset("LC_MONETARY");
    env.unset("LC_ALL");
    env.set("LANG", "sv_SE.UTF-8");  // SEK, "kr"
  }
  TempEnv env;
};

TEST_P(LegacyConfigTest, Conversion) {
  // The defaults have to be built here, inside the fixture's environment. The case table is filled
  // at program start, before any fixture exists, so it holds functions and not finished Config
  // values.
  Config want = default_config();
  GetParam().expected(want);
  EXPECT_EQ(read_legacy_config(GetParam().text), want);
}

// Expected where the text leaves every field at its default, whether its lines are skipped or
// their values refused.
auto nothing = [](Config&) {};

// Where a key appears twice, the later line decides, even when its value is refused:
// next_invoice_number = 9 followed by 4294967296 ends at the default, not at 9. Numbers outside a
// range are not all handled alike. A tax of 150 becomes 100 and a week start of 7 becomes 6, but a
// week start of -1 or 256 gives the default. Tax text that cannot be read, such as "7,5" or "ten",
// gives 0.
const LegacyCase kCases[] = {
    {"Empty", "", nothing},
    {"OnlyCommentsHeadingsAndBlankLines", "# a comment\n[section]\n\n   \r\n  # indented = 1\n", nothing},
    {"KeysOfEveryKind",
     "consultant_name =  Ann Example \ncheck_updates = no\ncompact_view = 1\nnotes_wrap = on\r\n"
     "burn_compact = yes\nclient_tabs = true\nonboarding_completed=true\ncrash_reporting_enabled = 1\n"
     "active_client_id =  client-3\nexport_folder = /data/a=b\nupdate_source_url = \nconsultant_logo_icon_path = "
     "/i.png\n"
     "consultant_invoice_logo_path = /l.png\ntax_label = VAT\ndate_format = europe",
     [](Config& c) {
       // Spaces around the value are cut off, and so is the carriage return after notes_wrap.
       c.consultant_name = "Ann Example";
       c.check_updates = false;
       c.compact_view = c.notes_wrap = c.burn_compact = c.client_tabs = true;
       c.onboarding_completed = c.crash_reporting_enabled = true;
       c.active_client_id = "client-3";
       // Only the first "=" separates key and value, so the second stays in the path.
       c.export_folder = "/data/a=b";
       // For this key an empty value is stored as it is; an empty currency_code, by contrast,
       // gives the default.
       c.update_source_url = "";
       c.consultant_logo_icon_path = "/i.png";
       c.consultant_invoice_logo_path = "/l.png";
       c.tax_label = "VAT";
       c.date_format = "europe";
     }},
    {"BooleansAreCaseSensitive", "auto_save = no\ncheck_updates = TRUE\n",
     [](Config& c) { c.auto_save = c.check_updates = false; }},
    {"TaxDecimalComma", "tax_rate = 7,5", [](Config& c) { c.tax_rate = 0; }},
    {"TaxAboveRange", "tax_rate = 150", [](Config& c) { c.tax_rate = 100; }},
    {"TaxBelowRange", "tax_rate = -2", [](Config& c) { c.tax_rate = 0; }},
    {"TaxExponent", "tax_rate = 1e1", [](Config& c) { c.tax_rate = 10; }},
    {"TaxFractionForms", "tax_rate = .5", [](Config& c) { c.tax_rate = 0.5; }},
    {"TaxTrailingPoint", "tax_rate = +5.", [](Config& c) { c.tax_rate = 5; }},
    {"TaxInfinity", "tax_rate = inf", [](Config& c) { c.tax_rate = 100; }},
    {"TaxNegativeInfinity", "tax_rate = -Infinity", [](Config& c) { c.tax_rate = 0; }},
    {"TaxNotANumber", "tax_rate = 3\ntax_rate = NaN", [](Config& c) { c.tax_rate = 0; }},
    {"TaxWord", "tax_rate = ten", [](Config& c) { c.tax_rate = 0; }},
    {"WeekStartAboveSix", "week_start_day = 7", [](Config& c) { c.week_start_day = 6; }},
    {"WeekStartPlusZero", "week_start_day = +0", [](Config& c) { c.week_start_day = 0; }},
    {"WeekStartNegative", "week_start_day = -1", nothing},
    {"WeekStartWord", "week_start_day = Monday", nothing},
    {"WeekStartAboveByte", "week_start_day = 0\nweek_start_day = 256", nothing},
    {"WeekStartEmpty", "week_start_day = 0\nweek_start_day =", nothing},
    {"WeekStartInnerSpace", "week_start_day = 0\nweek_start_day = 1 2", nothing},
    {"NextNumber", "next_invoice_number = 42", [](Config& c) { c.next_invoice_number = 42; }},
    {"NextNumberMax", "next_invoice_number = 4294967295", [](Config& c) { c.next_invoice_number = 4294967295u; }},
    {"NextNumberZero", "next_invoice_number = 0", nothing},
    {"NextNumberFraction", "next_invoice_number = 1.5", nothing},
    {"NextNumberAboveRange", "next_invoice_number = 9\nnext_invoice_number = 4294967296", nothing},
    {"NextNumberFarAboveRange", "next_invoice_number = 99999999999999999999999", nothing},
    {"LineFeedEscapes",
     "invoice_terms = Net 30\\nLate fee 2%\nconsultant_address = 1 Road\\n\\nTown \\t\n"
     "payment_instructions = IBAN\\\\nX",
     [](Config& c) {
       // The file holds a backslash and an "n" here, two characters that are read as one line
       // feed.
       c.invoice_terms = "Net 30\nLate fee 2%";
       c.consultant_address = "1 Road\n\nTown \\t";
       // A doubled backslash is no escape of its own: the first one stays, and the second joins
       // the "n" to form the line feed. In the address above, "\t" is left alone.
       c.payment_instructions = "IBAN\\\nX";
     }},
    {"LogoSecondNameThenFirst", "consultant_logo_source_path = /a.png\nconsultant_logo_path = /b.png",
     [](Config& c) { c.consultant_logo_path = "/b.png"; }},
    {"LogoFirstNameThenSecond", "consultant_logo_path = /b.png\nconsultant_logo_source_path = /a.png",
     [](Config& c) { c.consultant_logo_path = "/a.png"; }},
    {"KeyCaseMatters", "Consultant_Name = Ann", nothing},
    {"LineWithoutEquals", "consultant_name: Ann", nothing},
    {"KeyIsTrimmed", "  consultant_name\t=Ann", [](Config& c) { c.consultant_name = "Ann"; }},
    {"SymbolKeepsTheLocalesCode", "currency_symbol = \u20AC", [](Config& c) { c.currency_symbol = "\u20AC"; }},
    {"SymbolCutToFour", "currency_symbol = CHF12", [](Config& c) { c.currency_symbol = "CHF1"; }},
    {"SymbolBlank", "currency_symbol = x\ncurrency_symbol =  ", nothing},
    {"CodeEmpty", "currency_code =", nothing},
    {"CodeLowerCase", "currency_code = gbp", [](Config& c) { c.currency_code = "GBP"; }},
    {"DateFormatCase", "date_format = ISO", nothing},
    {"PrefixNothingUsable", "invoice_number_prefix = #", nothing},
    {"PrefixFiltered", "invoice_number_prefix = inv 2024/", [](Config& c) { c.invoice_number_prefix = "inv2024"; }},
    {"TermsBlank", "invoice_terms =   ", nothing},
    {"ByteOrderMarkSpoilsTheFirstKey",
     "\xEF\xBB\xBF"
     "consultant_name = Ann\ntax_label = VAT",
     [](Config& c) { c.tax_label = "VAT"; }},
    {"LastLineWithoutLineFeed", "tax_label = A\ntax_label = B", [](Config& c) { c.tax_label = "B"; }},
};

// The name of each row becomes part of its test's name, so it must be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Lines, LegacyConfigTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LegacyCase>& i) { return std::string(i.param.name); });

// The text is trimmed but its case must match. Anything else is false and not an error, so "TRUE"
// switches a setting off.
TEST(LegacyParseBool, AcceptsExactlyFourWords) {
  for (const char* yes : {"1", "on", "yes", "true", " true\t"}) EXPECT_TRUE(parse_bool(yes)) << yes;
  for (const char* no : {"", "0", "TRUE", "Yes", "y", "enabled", "true1"}) EXPECT_FALSE(parse_bool(no)) << no;
}

}  // namespace
}  // namespace vellamorth::retainer
