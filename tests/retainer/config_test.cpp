// The settings record: defaults, normalisation, the settings file and the settings lock.
#include "retainer/config.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.hpp"
#include "core/fs.hpp"
#include "fault_env.hpp"
#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

namespace fs = std::filesystem;

// The 26 values of a record in key order, and one more.
std::string surplus_array() {
  // The value past the end is the closing true. ArrayOfValuesInKeyOrderIsAccepted cuts it off to
  // get a readable array, while the SurplusArrayValue case uses the text whole.
  return R"([false, "", "", "", "", "", "", "local", 1, "USD", "$", "", "Due on receipt", "Tax", 0.0, "",)"
         R"( "INV", 1, false, false, false, false, "", false, false, false, true])";
}

// A private home whose locale says Switzerland, so that the locale's currency (CHF) differs from
// every fallback and every guess.
class ConfigTest : public testing::Test {
 protected:
  // LC_ALL and LC_MONETARY take precedence over LANG for money, so either one left over from the
  // machine running the tests would override the Swiss setting. env is declared further down but
  // is already built when this body runs.
  ConfigTest() {
    env.unset("LC_MONETARY");
    env.unset("LC_ALL");
    env.set("LANG", "de_CH.UTF-8");
  }
  fs::path dir() const { return env.config_home() / "vellamorth"; }
  fs::path file() const { return dir() / "vellamorth_config.json"; }
  fs::path legacy() const { return dir() / "vellamorth.conf"; }
  // Replaces what the file held. Binary mode keeps the bytes as given, and the temporary stream is
  // closed at the end of its statement, so the text is on file when a test goes on to load it.
  void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  // Dereferences the result without a check, so call it only for a file that must exist and be
  // readable.
  std::string contents(const fs::path& p) const { return *core::read_file(p); }
  // Sorted because a directory is listed in no fixed order. Every entry is included, so a
  // temporary file left behind by a save shows up in the comparison.
  std::vector<std::string> names_in_dir() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  TempEnv env;
};

// ---------------------------------------------------------------------------------------------
// Defaults and normalisation

TEST_F(ConfigTest, DefaultsAreNormalAndFollowTheLocale) {
  const Config d = default_config();
  EXPECT_TRUE(d.check_updates);
  EXPECT_EQ(d.update_source_url, kDefaultUpdateSourceUrl);
  EXPECT_EQ(d.date_format, "local");
  EXPECT_EQ(d.week_start_day, 1);
  EXPECT_EQ(d.currency_code, "CHF");
  EXPECT_EQ(d.currency_symbol, "CHF");
  EXPECT_EQ(d.invoice_terms, "Due on receipt");
  EXPECT_EQ(d.tax_label, "Tax");
  EXPECT_EQ(d.invoice_number_prefix, "INV");
  EXPECT_EQ(d.next_invoice_number, 1u);
  EXPECT_TRUE(d.auto_save);
  EXPECT_FALSE(d.onboarding_completed);
  // The defaults already meet every rule. Tests rely on this when they compare a saved and
  // reloaded default record with default_config() itself.
  EXPECT_EQ(normalize_config(d), d);

  // The locale is looked up at each call, so a changed LANG takes effect at once and the two calls
  // below see the euro.
  env.set("LANG", "en_IE.UTF-8");
  EXPECT_EQ(default_config().currency_code, "EUR");
  EXPECT_EQ(default_config().currency_symbol, "\u20AC");
}

TEST_F(ConfigTest, AllZeroRecordNormalisesToTheFilledDefaultsButKeepsItsZeroFlags) {
  // Names only the fields the rules fill in; the others keep the value they have in Config{}. With
  // no symbol to guess a code from, the currency is the locale's.
  Config expected;
  expected.date_format = "local";
  expected.currency_code = "CHF";
  expected.currency_symbol = "CHF";
  expected.invoice_terms = "Due on receipt";
  expected.tax_label = "Tax";
  expected.invoice_number_prefix = "INV";
  expected.next_invoice_number = 1;
  // week start 0, update checks and autosave off, empty update address: as they were.
  EXPECT_EQ(normalize_config(Config{}), expected);
}

// One row of the table. The two changes are functions and not finished records because the table
// is initialised before a fixture has set the locale that default_config() reads. An expected
// function that does nothing means the rule brings the default back.
struct NormalizeCase {
  const char* name;
  std::function<void(Config&)> input;     // applied to a default record
  std::function<void(Config&)> expected;  // applied to the same default record
};

class NormalizeTest : public ConfigTest, public testing::WithParamInterface<NormalizeCase> {};

TEST_P(NormalizeTest, FieldRule) {
  Config in = default_config();
  GetParam().input(in);
  Config want = default_config();
  GetParam().expected(want);
  // Whole records are compared, so a rule that also altered some other field would fail here.
  EXPECT_EQ(normalize_config(in), want);
}

// The sign takes three bytes in UTF-8, so four of them are twelve bytes but four code points. A
// limit counted in bytes would cut into the second sign.
std::string rupees(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\u20B9";
  return s;
}

// Some rows depend on the order of steps: the symbol is trimmed before it is cut to four code
// points, and the prefix gets its default only if nothing is left after filtering, so "inv 2024/"
// gives "inv2024" but "#/ " gives "INV". An infinite tax rate is clamped to 100 like a large
// number, while one that is not a number becomes 0.
const NormalizeCase kNormalizeCases[] = {
    {"DateFormatTrimmed", [](Config& c) { c.date_format = " iso "; }, [](Config& c) { c.date_format = "iso"; }},
    {"DateFormatCaseSensitive", [](Config& c) { c.date_format = "ISO"; }, [](Config& c) { c.date_format = "local"; }},
    {"DateFormatUnknown", [](Config& c) { c.date_format = "dd/mm/yyyy"; }, [](Config& c) { c.date_format = "local"; }},
    {"DateFormatBlank", [](Config& c) { c.date_format = "  "; }, [](Config& c) { c.date_format = "local"; }},
    {"DateFormatEurope", [](Config& c) { c.date_format = "europe"; }, [](Config& c) { c.date_format = "europe"; }},
    {"WeekStartSixStays", [](Config& c) { c.week_start_day = 6; }, [](Config& c) { c.week_start_day = 6; }},
    {"WeekStartNineIsSaturday", [](Config& c) { c.week_start_day = 9; }, [](Config& c) { c.week_start_day = 6; }},
    {"WeekStart255IsSaturday", [](Config& c) { c.week_start_day = 255; }, [](Config& c) { c.week_start_day = 6; }},
    {"CodeGuessedFromEuroSign",
     [](Config& c) {
       // The guess is made from the trimmed symbol, so the spaces around the euro sign do not
       // prevent it.
       c.currency_code = "";
       c.currency_symbol = " \u20AC ";
     },
     [](Config& c) {
       c.currency_code = "EUR";
       c.currency_symbol = "\u20AC";
     }},
    {"CodeGuessedFromRealSign",
     [](Config& c) {
       // A blank code counts as empty and so allows the guess.
       c.currency_code = " ";
       c.currency_symbol = "R$";
     },
     [](Config& c) {
       c.currency_code = "BRL";
       c.currency_symbol = "R$";
     }},
    {"DollarGuessesNothing",
     [](Config& c) {
       // Many currencies share this sign, so it gives no code; the code becomes the locale's CHF
       // while the symbol stays a dollar.
       c.currency_code = "";
       c.currency_symbol = "$";
     },
     [](Config& c) { c.currency_symbol = "$"; }},
    {"UsDollarGuessesNothing",
     [](Config& c) {
       c.currency_code = "";
       c.currency_symbol = "US$";
     },
     [](Config& c) { c.currency_symbol = "US$"; }},
    {"GuessNeedsAnExactMatch",
     [](Config& c) {
       // Starting with a known sign is not enough: "R$" gives BRL, "R$x" gives the locale's code.
       c.currency_code = "";
       c.currency_symbol = "R$x";
     },
     [](Config& c) { c.currency_symbol = "R$x"; }},
    {"CodeUpperCased", [](Config& c) { c.currency_code = "eur"; }, [](Config& c) { c.currency_code = "EUR"; }},
    {"CodeOfFourLettersGivesLocalesCode",
     [](Config& c) {
       // Only an empty or blank code is guessed from the symbol. This one is present but not
       // valid, so the result is the locale's CHF and not EUR, despite the euro sign.
       c.currency_code = "EURO";
       c.currency_symbol = "\u20AC";
     },
     [](Config& c) { c.currency_symbol = "\u20AC"; }},
    {"BlankSymbolIsTheLocalesEvenForAnotherCode",
     [](Config& c) {
       // The code is kept, and the symbol is filled in without looking at it: GBP ends up beside
       // CHF.
       c.currency_code = "GBP";
       c.currency_symbol = " ";
     },
     [](Config& c) { c.currency_code = "GBP"; }},
    {"SymbolCutToFourCodePoints", [](Config& c) { c.currency_symbol = "CHF12"; },
     [](Config& c) { c.currency_symbol = "CHF1"; }},
    {"SymbolCountsCodePointsNotBytes", [](Config& c) { c.currency_symbol = rupees(5); },
     [](Config& c) { c.currency_symbol = rupees(4); }},
    {"SymbolCutAfterTrim", [](Config& c) { c.currency_symbol = " A B C D"; },
     [](Config& c) { c.currency_symbol = "A B "; }},
    {"TermsKeptWithTheirSpaces", [](Config& c) { c.invoice_terms = " Net 30 "; },
     [](Config& c) { c.invoice_terms = " Net 30 "; }},
    {"BlankTerms", [](Config& c) { c.invoice_terms = "   "; }, [](Config&) {}},
    {"BlankTaxLabel", [](Config& c) { c.tax_label = "\t"; }, [](Config&) {}},
    {"TaxLabelKept", [](Config& c) { c.tax_label = " VAT"; }, [](Config& c) { c.tax_label = " VAT"; }},
    {"TaxBelowZero", [](Config& c) { c.tax_rate = -3; }, [](Config& c) { c.tax_rate = 0; }},
    {"TaxAboveHundred", [](Config& c) { c.tax_rate = 250; }, [](Config& c) { c.tax_rate = 100; }},
    {"TaxInRange", [](Config& c) { c.tax_rate = 7.5; }, [](Config& c) { c.tax_rate = 7.5; }},
    {"TaxNotANumber", [](Config& c) { c.tax_rate = std::numeric_limits<double>::quiet_NaN(); },
     [](Config& c) { c.tax_rate = 0; }},
    {"TaxInfinite", [](Config& c) { c.tax_rate = std::numeric_limits<double>::infinity(); },
     [](Config& c) { c.tax_rate = 100; }},
    {"PrefixFiltered", [](Config& c) { c.invoice_number_prefix = "inv 2024/"; },
     [](Config& c) { c.invoice_number_prefix = "inv2024"; }},
    {"PrefixKept", [](Config& c) { c.invoice_number_prefix = "Rech-Nr_"; },
     [](Config& c) { c.invoice_number_prefix = "Rech-Nr_"; }},
    {"PrefixDropsNonAscii", [](Config& c) { c.invoice_number_prefix = "R\u00E9"; },
     [](Config& c) { c.invoice_number_prefix = "R"; }},
    {"PrefixOfNothingUsable", [](Config& c) { c.invoice_number_prefix = "#/ "; }, [](Config&) {}},
    {"NextNumberZero", [](Config& c) { c.next_invoice_number = 0; }, [](Config& c) { c.next_invoice_number = 1; }},
    {"NextNumberMaxStays", [](Config& c) { c.next_invoice_number = 4294967295u; },
     [](Config& c) { c.next_invoice_number = 4294967295u; }},
    {"UntouchedFieldsAreNotTrimmed",
     [](Config& c) {
       // Spaces in these texts are kept, and an empty update address stays empty although the
       // default record has one.
       c.consultant_name = " Ann ";
       c.update_source_url = "";
       c.active_client_id = " c-1 ";
     },
     [](Config& c) {
       c.consultant_name = " Ann ";
       c.update_source_url = "";
       c.active_client_id = " c-1 ";
     }},
};

// The names become part of the test names, so each must be unique and made of letters, digits and
// underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Rules, NormalizeTest, testing::ValuesIn(kNormalizeCases),
                         [](const testing::TestParamInfo<NormalizeCase>& i) { return std::string(i.param.name); });

TEST_F(ConfigTest, PublicFormAppliesTheSameRulesButNeverGuessesTheCode) {
  Config c;  // as a record that was never normalised
  // normalize_config would turn this sign with an empty code into EUR; to_public gives the
  // locale's CHF instead.
  c.currency_symbol = "\u20AC";
  c.week_start_day = 200;
  c.tax_rate = -1;
  c.invoice_terms = " ";
  const ConfigPublic p = to_public(c);
  EXPECT_EQ(p.currency_code, "CHF");  // normalize_currency_code of the empty text
  EXPECT_EQ(p.currency_symbol, "\u20AC");
  EXPECT_EQ(p.week_start_day, 6);
  EXPECT_EQ(p.tax_rate, 0);
  EXPECT_EQ(p.invoice_terms, "Due on receipt");
  EXPECT_EQ(p.date_format, "local");
  EXPECT_EQ(p.next_invoice_number, 1u);

  const Config normal = normalize_config(default_config());
  // On a record that is already normal, to_public changes nothing. The cast compares just the
  // Config part of the result.
  EXPECT_EQ(static_cast<const Config&>(to_public(normal)), normal);
}

// ---------------------------------------------------------------------------------------------
// The settings file

TEST_F(ConfigTest, NoFilesGiveTheDefaultsWriteNothingButMakeTheFolder) {
  EXPECT_EQ(Config::load(), default_config());
  ASSERT_TRUE(fs::is_directory(dir()));
  // The folder is the only trace of a load: neither a settings file nor any other file is left in
  // it.
  EXPECT_TRUE(fs::is_empty(dir()));
}

TEST_F(ConfigTest, EmptyObjectGivesTheZeroRecordNormalised) {
  // An empty object is a readable record, so its missing keys take zero values and not the
  // defaults. That sets it apart from a missing file: update checks and autosave are off here, but
  // on in default_config().
  write(file(), "{}");
  const Config c = Config::load();
  EXPECT_EQ(c, normalize_config(Config{}));
  EXPECT_EQ(c.week_start_day, 0);
  EXPECT_FALSE(c.check_updates);
  EXPECT_FALSE(c.auto_save);
  EXPECT_EQ(c.update_source_url, "");
}

TEST_F(ConfigTest, SavedFileHoldsAllKeysInOrderIndentedWithoutFinalNewline) {
  Config c = default_config();
  // The quotes here and the line break in the address below must come out escaped, or the file
  // could not be read back.
  c.consultant_name = "Ann \"A\" Example";
  c.consultant_address = "1 Road\nTown";
  // A whole number on purpose: the file must show it as 8.0, while the integer fields are written
  // without a fraction.
  c.tax_rate = 8;
  c.week_start_day = 9;  // written normalised
  ASSERT_TRUE(Config::save(c));
  EXPECT_EQ(c.week_start_day, 9) << "the caller's record is not changed";
  // The text is compared byte for byte, so a new, renamed or moved key needs a change here. Key
  // order also matters to files that hold a plain array of values, which are read by position.
  EXPECT_EQ(contents(file()),
            "{\n"
            "  \"check_updates\": true,\n"
            "  \"consultant_name\": \"Ann \\\"A\\\" Example\",\n"
            "  \"consultant_logo_path\": \"\",\n"
            "  \"consultant_logo_icon_path\": \"\",\n"
            "  \"consultant_invoice_logo_path\": \"\",\n"
            "  \"export_folder\": \"\",\n"
            "  \"update_source_url\": \"" +
                std::string(kDefaultUpdateSourceUrl) +
                "\",\n"
                "  \"date_format\": \"local\",\n"
                "  \"week_start_day\": 6,\n"
                "  \"currency_code\": \"CHF\",\n"
                "  \"currency_symbol\": \"CHF\",\n"
                "  \"consultant_address\": \"1 Road\\nTown\",\n"
                "  \"invoice_terms\": \"Due on receipt\",\n"
                "  \"tax_label\": \"Tax\",\n"
                "  \"tax_rate\": 8.0,\n"
                "  \"payment_instructions\": \"\",\n"
                "  \"invoice_number_prefix\": \"INV\",\n"
                "  \"next_invoice_number\": 1,\n"
                "  \"compact_view\": false,\n"
                "  \"notes_wrap\": false,\n"
                "  \"burn_compact\": false,\n"
                "  \"client_tabs\": false,\n"
                "  \"active_client_id\": \"\",\n"
                "  \"auto_save\": true,\n"
                "  \"onboarding_completed\": false,\n"
                "  \"crash_reporting_enabled\": false\n"
                "}");
  // A save must leave no temporary file beside the settings file.
  EXPECT_THAT(names_in_dir(), testing::ElementsAre("vellamorth_config.json"));

  // What comes back is the 6 from the file and not the 9 still held by c; all else must survive
  // the round trip.
  Config back = c;
  back.week_start_day = 6;
  EXPECT_EQ(Config::load(), back);
}

TEST_F(ConfigTest, FileValuesAreReadAndNormalised) {
  // Covers several allowances at once: an unknown key with a nested value is skipped, a whole
  // number is accepted for the tax rate, the largest 32-bit number fits the invoice counter, and
  // white space may follow the object.
  write(file(), R"({"week_start_day": 9, "tax_rate": 8, "currency_code": "eur", "unknown": [1, {"x": null}],
                    "next_invoice_number": 4294967295, "consultant_name": "Ann"}  )"
                "\n\t");
  const Config c = Config::load();
  EXPECT_EQ(c.week_start_day, 6);
  EXPECT_EQ(c.tax_rate, 8.0);
  EXPECT_EQ(c.currency_code, "EUR");
  EXPECT_EQ(c.next_invoice_number, 4294967295u);
  EXPECT_EQ(c.consultant_name, "Ann");

  ASSERT_TRUE(Config::save(c));
  const std::string saved = contents(file());
  // Only known keys are written, so the first save drops whatever else the file held.
  EXPECT_THAT(saved, testing::Not(testing::HasSubstr("unknown")));
  EXPECT_THAT(saved, testing::HasSubstr("\"tax_rate\": 8.0,"));
}

// A text editor may save the file with a byte-order mark before the value: it is read as usual,
// not set aside.
TEST_F(ConfigTest, AByteOrderMarkBeforeTheValueIsPassedOver) {
  write(file(), "\xEF\xBB\xBF{\"consultant_name\": \"Ann\", \"tax_rate\": 8}");
  const Config c = Config::load();
  EXPECT_EQ(c.consultant_name, "Ann");
  EXPECT_EQ(c.tax_rate, 8.0);
  ASSERT_TRUE(Config::save(c));
  // A single name shows that the save took the old file as readable; otherwise a copy set aside
  // would be listed as well.
  EXPECT_THAT(names_in_dir(), testing::ElementsAre("vellamorth_config.json"));
  // The mark is not carried over: the saved file starts directly with the value.
  EXPECT_FALSE(contents(file()).starts_with("\xEF"));
}

// GTK sets the process locale; a decimal comma must not reach the file or its reading.
TEST_F(ConfigTest, TaxRateRoundTripsUnderAGermanLocale) {
  VELLAMORTH_WITH_LOCALE(german, "de_DE.UTF-8");
  Config c = default_config();
  // A fraction is needed to show the effect: formatted by the German locale it would be 7,5, and
  // in JSON that comma would end the value after the 7.
  c.tax_rate = 7.5;
  ASSERT_TRUE(Config::save(c));
  EXPECT_THAT(contents(file()), testing::HasSubstr("\"tax_rate\": 7.5,"));
  EXPECT_EQ(Config::load().tax_rate, 7.5);
}

TEST_F(ConfigTest, ArrayOfValuesInKeyOrderIsAccepted) {
  // The array may be shorter than the record. Its values go to the first keys, and the rest are
  // zero as with an empty object, hence autosave off.
  write(file(), R"([true, "Ann"])");
  const Config c = Config::load();
  EXPECT_TRUE(c.check_updates);
  EXPECT_EQ(c.consultant_name, "Ann");
  EXPECT_FALSE(c.auto_save);

  std::string all = surplus_array();
  // Takes off the surplus value together with the bracket, which is put back below, so that
  // exactly 26 values remain. The code checked is the tenth of them, which shows that values are
  // matched by position.
  all.erase(all.rfind(", true]"));
  write(file(), all + "]");
  EXPECT_EQ(Config::load().currency_code, "USD");
}

// Each of these is no settings record: the whole file is passed over for the legacy file (or the
// defaults), the load leaves it alone, and the first save keeps it under a name of its own.
struct UnreadableCase {
  const char* name;
  // Written to the file byte for byte and later compared with the copy set aside, so it may be
  // empty or hold bytes that are not UTF-8.
  std::string text;
};

// Takes its folder and locale from ConfigTest; each case gets a fixture of its own, so no file set
// aside by one is seen by another.
class UnreadableFileTest : public ConfigTest, public testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableFileTest, IsPassedOverAndSetAsideByTheFirstSave) {
  const std::string text = GetParam().text;
  write(file(), text);

  // There is no legacy file yet, so passing over the settings file leads to the defaults. Once the
  // legacy file is written below, the same load takes its values from there.
  EXPECT_EQ(Config::load(), default_config());
  write(legacy(), "consultant_name = Legacy Ann\nnext_invoice_number = 42\n");
  const Config loaded = Config::load();
  EXPECT_EQ(loaded.consultant_name, "Legacy Ann");
  EXPECT_EQ(loaded.next_invoice_number, 42u);
  EXPECT_EQ(contents(file()), text) << "loading changes nothing";

  // The time goes into the name of the file set aside: 2026-01-02 03:04:05 becomes
  // 20260102-030405. Without a fixed clock the name could not be predicted.
  core::ScopedClock clock(std::chrono::sys_days{std::chrono::year{2026} / 1 / 2} + std::chrono::hours{3} +
                          std::chrono::minutes{4} + std::chrono::seconds{5});
  ASSERT_TRUE(Config::save(loaded));
  const fs::path aside = dir() / "vellamorth_config.json.unreadable-20260102-030405";
  ASSERT_TRUE(fs::exists(aside));
  EXPECT_EQ(contents(aside), text);
  EXPECT_EQ(Config::load(), loaded);

  // The new file is readable: the next save sets nothing more aside.
  ASSERT_TRUE(Config::save(loaded));
  // The legacy file is still there beside the new settings file and the single copy set aside.
  EXPECT_THAT(names_in_dir(), testing::ElementsAre("vellamorth.conf", "vellamorth_config.json",
                                                   "vellamorth_config.json.unreadable-20260102-030405"));
}

// A value of the wrong type or range spoils the whole file and not just its own field: a week
// start of 300 also loses the name "Ann" next to it. This is stricter than normalisation, where a
// week start of 9 is read and becomes 6. Whole-number fields refuse 1.0 and 1e2, and 4294967296 is
// one more than the invoice counter can hold.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableFileTest,
    testing::Values(UnreadableCase{"Empty", ""}, UnreadableCase{"WhiteSpaceOnly", " \n"},
                    UnreadableCase{"NotJson", "week_start_day = 1"},
                    UnreadableCase{"WeekStartAsText", R"({"week_start_day": "1"})"},
                    UnreadableCase{"WeekStartOutOfRange", R"({"consultant_name": "Ann", "week_start_day": 300})"},
                    UnreadableCase{"WeekStartWithFraction", R"({"week_start_day": 1.0})"},
                    UnreadableCase{"WeekStartNegative", R"({"week_start_day": -1})"},
                    UnreadableCase{"NextNumberWithExponent", R"({"next_invoice_number": 1e2})"},
                    UnreadableCase{"NextNumberOutOfRange", R"({"next_invoice_number": 4294967296})"},
                    UnreadableCase{"TaxRateAsText", R"({"tax_rate": "8"})"},
                    UnreadableCase{"NullText", R"({"consultant_name": null})"},
                    UnreadableCase{"NumberForText", R"({"consultant_name": 5})"},
                    UnreadableCase{"TextForBoolean", R"({"auto_save": "true"})"},
                    UnreadableCase{"DuplicateKey", R"({"next_invoice_number": 7, "next_invoice_number": 8})"},
                    UnreadableCase{"TrailingText", R"({"next_invoice_number": 7} x)"},
                    UnreadableCase{"TwoObjects", R"({} {})"},
                    UnreadableCase{"Truncated", R"({"next_invoice_number": 7,)"},
                    UnreadableCase{"SurplusArrayValue", surplus_array()},
                    UnreadableCase{"NotUtf8", "{\"consultant_name\": \"\xff\"}"}),
    [](const testing::TestParamInfo<UnreadableCase>& i) { return std::string(i.param.name); });

TEST_F(ConfigTest, ReadableFileHidesTheLegacyFile) {
  write(legacy(), "consultant_name = Legacy\n");
  ASSERT_EQ(Config::load().consultant_name, "Legacy");
  // Starts from the legacy values, so this save is what moves them into the settings file. From
  // then on that file alone decides.
  Config c = Config::load();
  c.consultant_name = "Saved";
  ASSERT_TRUE(Config::save(c));
  EXPECT_EQ(Config::load().consultant_name, "Saved");
  EXPECT_EQ(contents(legacy()), "consultant_name = Legacy\n") << "the legacy file is only read";
}

TEST_F(ConfigTest, UnreadableLegacyFileGivesTheDefaults) {
  // The byte 0xFF never occurs in UTF-8, so the file cannot be taken as text.
  write(legacy(), "consultant_name = \xff\n");
  EXPECT_EQ(Config::load(), default_config());
  fs::create_directories(legacy().parent_path());
  fs::remove(legacy());
  fs::create_directory(legacy());  // exists, but cannot be read as a file
  EXPECT_EQ(Config::load(), default_config());
}

TEST_F(ConfigTest, FailedWriteKeepsThePreviousFile) {
  Config c = default_config();
  c.consultant_name = "Before";
  ASSERT_TRUE(Config::save(c));
  const std::string before = contents(file());
  // Changed in memory only; the failing save below must not let it reach the file.
  c.consultant_name = "After";
  Status s;
  {
    // The record is far longer than 16 bytes, so the write breaks off partway. The block lifts the
    // limit again before the checks run.
    test::FileSizeLimit full(16);  // the temporary file cannot be written whole
    s = Config::save(c);
  }
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "File too large (os error 27)");
  EXPECT_EQ(contents(file()), before);
  // The half-written temporary file has been removed.
  EXPECT_THAT(names_in_dir(), testing::ElementsAre("vellamorth_config.json"));
}

// A FIFO or a link to a device in place of the settings file or the legacy file gives an answer
// at once: the settings file is passed over (and set aside by the first save), the legacy file
// reads as empty.
TEST_F(ConfigTest, AFifoOrADeviceInPlaceOfAFileIsPassedOverAtOnce) {
  using namespace std::chrono_literals;
  for (const auto& kind : test::kNotFiles) {
    for (const bool settings_file : {true, false}) {
      SCOPED_TRACE(std::string(kind.name) + (settings_file ? " as the settings file" : " as the legacy file"));
      fs::create_directories(dir());
      kind.make(settings_file ? file() : legacy());
      // With the settings file blocked, the legacy file supplies the name. In the other round the
      // legacy file is itself the obstacle and there is no settings file, so the name stays empty.
      if (settings_file) write(legacy(), "consultant_name = Legacy Ann\n");
      const std::string expected = settings_file ? "Legacy Ann" : "";
      // Opening a FIFO for reading waits until something opens it for writing, and /dev/zero never
      // comes to an end. A plain read could therefore hang the test, so the answer is asked for
      // within a time limit.
      const auto answer = test::answers_within(1s, [&] {
        const Config c = Config::load();
        return c.consultant_name == expected && get_config().consultant_name == expected;
      });
      ASSERT_TRUE(answer.has_value()) << "no answer within a second";
      EXPECT_TRUE(*answer);

      ASSERT_TRUE(Config::save(Config::load()));
      // symlink_status does not follow links, so a link that leads to a regular file would fail
      // here: the save must have put a real file in this place.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file())));
      EXPECT_EQ(Config::load().consultant_name, expected);
      // Setting the link aside must not touch the device it points to.
      EXPECT_TRUE(fs::exists("/dev/zero"));
      // Clears the folder, including anything set aside, so that the next round starts without
      // files.
      fs::remove_all(dir());
    }
  }
}

// A settings file that is a link stays a link, and its target holds the save.
TEST_F(ConfigTest, ASymlinkedSettingsFileStaysALink) {
  // Lies outside the settings folder, so a save that replaced the link would leave the old text
  // here and fail the check for "Bea".
  const fs::path synced = env.path() / "synced";
  fs::create_directories(synced);
  fs::create_directories(dir());
  write(synced / "settings.json", R"({"consultant_name": "Ann"})");
  fs::create_symlink(synced / "settings.json", file());
  Config c = Config::load();
  ASSERT_EQ(c.consultant_name, "Ann");
  c.consultant_name = "Bea";
  ASSERT_TRUE(Config::save(c));
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_NE(contents(synced / "settings.json").find("\"consultant_name\": \"Bea\""), std::string::npos);
  EXPECT_THAT(names_in_dir(), testing::ElementsAre("vellamorth_config.json"));
  // The target's folder holds the target alone, so no temporary file was left there either.
  EXPECT_EQ(std::distance(fs::directory_iterator(synced), fs::directory_iterator()), 1);
}

TEST_F(ConfigTest, UpdateSavesTheChangeAndAFailedChangeSavesNothing) {
  // The function works on the loaded record, which is saved only if the function returns success.
  ASSERT_TRUE(update_config([](Config& c) -> Status {
    c.next_invoice_number = 5;
    return {};
  }));
  EXPECT_EQ(Config::load().next_invoice_number, 5u);
  const Status s = update_config([](Config& c) -> Status {
    // The change is made before the error is returned, yet it must not be saved: the file still
    // says 5 afterwards.
    c.next_invoice_number = 9;
    return make_error("no number left");
  });
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "no number left");
  EXPECT_EQ(Config::load().next_invoice_number, 5u);
}

// Writers on many threads at once: every change survives, no save fails, and the folder ends
// with one complete settings file and no temporary file.
TEST_F(ConfigTest, ConcurrentWritersLoseNothingAndNeverFail) {
  // With 8 threads and 25 rounds, 4 writers of each kind make 100 changes each, so the invoice
  // number ends at 101 and the tax rate at 50. The rate is capped at 100 when saved, so more than
  // 200 raises of 0.5 would break the expected sum.
  constexpr int kThreads = 8;
  constexpr int kRounds = 25;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because it changes while the threads start. The rest is captured by reference,
    // which is sound because all threads are joined before those variables go away.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        Status s;
        if (t % 2 == 0) {
          s = update_config([](Config& c) -> Status {
            ++c.next_invoice_number;
            return {};
          });
        } else {
          // Must be taken before the load and held until the save is done. Otherwise two threads
          // could load the same rate, and one of the two raises would be lost.
          ConfigLock lock;  // the same unit, spelled out
          Config c = Config::load();
          c.tax_rate += 0.5;
          s = Config::save(c);
        }
        if (!s) ++failures;
        // Adds a reader among the writers. The lock above has already been released at the end of
        // its block.
        if (t == 1) (void)get_config();
      }
    });
  }
  // The counter and the file are final only after every thread has finished.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  const std::string text = contents(file());
  // Parsed directly and not through Config::load(), which would pass over a damaged file and
  // return defaults, hiding the damage behind a wrong number.
  auto parsed = json::from_text<Config>(text);
  ASSERT_TRUE(parsed) << parsed.error();
  constexpr int kWritersOfEach = kThreads / 2;  // even threads count invoices, odd ones raise the tax
  EXPECT_EQ(parsed->next_invoice_number, 1u + kWritersOfEach * kRounds);
  // Exact comparison is fine here: multiples of 0.5 have no rounding error in binary.
  EXPECT_EQ(parsed->tax_rate, 0.5 * kWritersOfEach * kRounds);
  EXPECT_THAT(names_in_dir(), testing::ElementsAre("vellamorth_config.json"));
}

// ---------------------------------------------------------------------------------------------
// The settings commands' operations

TEST_F(ConfigTest, GetConfigWithoutFilesGivesTheDefaults) {
  EXPECT_EQ(static_cast<const Config&>(get_config()), default_config());
  // Asking for the settings must not create the file.
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(ConfigTest, UiPrefsChangeOnlyTheirSixFields) {
  Config before = default_config();
  // Neither this nor the invoice number is one of the six fields. They differ from the defaults,
  // so a save that started from a fresh record would be noticed.
  before.consultant_name = "Ann";
  before.next_invoice_number = 12;
  ASSERT_TRUE(Config::save(before));

  // The spaces around the client id are removed by this operation; normalisation alone would keep
  // them, as UntouchedFieldsAreNotTrimmed shows.
  ASSERT_TRUE(save_ui_prefs(true, true, false, true, "  client-17 ", false));
  Config want = before;
  want.compact_view = true;
  want.notes_wrap = true;
  want.burn_compact = false;
  want.client_tabs = true;
  want.active_client_id = "client-17";
  want.auto_save = false;
  EXPECT_EQ(Config::load(), want);

  // An empty id is stored as such and clears the earlier choice; it does not mean "leave
  // unchanged".
  ASSERT_TRUE(save_ui_prefs(false, false, true, false, "", true));
  EXPECT_EQ(Config::load().active_client_id, "");
}

TEST_F(ConfigTest, OnboardingCompletedCreatesTheFileOnceAndTwiceTheSame) {
  // No settings file exists yet, so the flag is set on the defaults and the complete record is
  // written.
  ASSERT_TRUE(set_onboarding_completed());
  Config want = default_config();
  want.onboarding_completed = true;
  EXPECT_EQ(Config::load(), want);
  const std::string first = contents(file());
  ASSERT_TRUE(set_onboarding_completed());
  // Compared as text, so the second call may not alter even the formatting of the file.
  EXPECT_EQ(contents(file()), first);
}

}  // namespace
}  // namespace vellamorth::retainer
