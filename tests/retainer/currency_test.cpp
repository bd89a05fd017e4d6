// The currency of the user's locale and the normalisation of a typed code.
#include "retainer/currency.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

struct LocaleCase {
  const char* monetary;  // nullptr: unset
  const char* all;
  const char* lang;
  const char* code;
  const char* symbol;
};

class CurrencyTest : public testing::TestWithParam<LocaleCase> {
 protected:
  TempEnv env;
  void set_locale(const char* monetary, const char* all, const char* lang) {
    env.set("LC_MONETARY", monetary);
    env.set("LC_ALL", all);
    env.set("LANG", lang);
  }
};

TEST_P(CurrencyTest, LocaleGivesCodeAndSymbol) {
  const LocaleCase& c = GetParam();
  set_locale(c.monetary, c.all, c.lang);
  EXPECT_EQ(default_currency_code(), c.code);
  EXPECT_EQ(default_currency_symbol(), c.symbol);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, CurrencyTest,
    testing::Values(LocaleCase{nullptr, nullptr, "en_US.UTF-8", "USD", "$"},
                    LocaleCase{nullptr, nullptr, "de_DE@euro", "EUR", "\u20AC"},
                    LocaleCase{nullptr, nullptr, "pt-BR", "BRL", "R$"},
                    LocaleCase{nullptr, nullptr, "fr_CA.UTF-8", "CAD", "C$"},
                    LocaleCase{nullptr, nullptr, "sv_SE", "SEK", "kr"},
                    LocaleCase{nullptr, nullptr, "en_us", "USD", "$"},
                    LocaleCase{nullptr, nullptr, "pl_PL.UTF-8", "PLN", "z\u0142"},
                    LocaleCase{nullptr, nullptr, "bg_BG", "BGN", "\u043B\u0432"},
                    LocaleCase{nullptr, nullptr, "fo_FO", "DKK", "kr"},
                    // LC_MONETARY wins when it is not blank; a blank one is passed over.
                    LocaleCase{"en_GB.UTF-8", nullptr, "de_AT.UTF-8", "GBP", "\u00A3"},
                    LocaleCase{"  ", nullptr, "de_AT.UTF-8", "EUR", "\u20AC"},
                    LocaleCase{"ja_JP", "de_DE.UTF-8", "en_GB", "JPY", "\u00A5"},
                    // LC_ALL is taken whenever it is set, even empty.
                    LocaleCase{nullptr, "", "de_DE.UTF-8", "USD", "$"},
                    LocaleCase{nullptr, "hi_IN", "de_DE.UTF-8", "INR", "\u20B9"},
                    // Only the first two characters of the region part count.
                    LocaleCase{nullptr, nullptr, "zh_Hant_TW.UTF-8", "USD", "$"},
                    LocaleCase{nullptr, nullptr, "en_GBR", "GBP", "\u00A3"},
                    LocaleCase{nullptr, nullptr, "sr_RS@latin", "USD", "$"},
                    // The region is cut at "." before "@", and the separator may come after either.
                    LocaleCase{nullptr, nullptr, "ko_KR.eucKR@x_US", "KRW", "\u20A9"},
                    LocaleCase{nullptr, nullptr, "C.UTF-8", "USD", "$"},
                    LocaleCase{nullptr, nullptr, "POSIX", "USD", "$"}, LocaleCase{nullptr, nullptr, "", "USD", "$"},
                    LocaleCase{nullptr, nullptr, "en_", "USD", "$"}, LocaleCase{nullptr, nullptr, nullptr, "USD", "$"},
                    // A value that is not UTF-8 counts as unset.
                    LocaleCase{"\xff_GB", "\xfe_DE", "tr_TR", "TRY", "\u20BA"}));

TEST_F(CurrencyTest, TypedCodeIsTrimmedAndUpperCasedOrGivesTheLocalesCode) {
  set_locale(nullptr, nullptr, "de_CH.UTF-8");
  const std::pair<const char*, const char*> cases[] = {
      {" eur ", "EUR"}, {"XyZ", "XYZ"},    {"usd", "USD"}, {"\u00A0gbp\n", "GBP"}, {"EURO", "CHF"},
      {"E1R", "CHF"},   {"\u20AC", "CHF"}, {"", "CHF"},    {"\u00E9ur", "CHF"},    {"E R", "CHF"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_currency_code(in), out) << "input '" << in << "'";
}

TEST_F(CurrencyTest, EveryCallReadsTheEnvironmentAfresh) {
  set_locale(nullptr, nullptr, "en_GB.UTF-8");
  EXPECT_EQ(default_currency_code(), "GBP");
  env.set("LANG", "nb_NO.UTF-8");
  EXPECT_EQ(default_currency_code(), "NOK");
  EXPECT_EQ(default_currency_symbol(), "kr");
}

// Naive upper-casing under a Turkish locale turns "i" into a dotted capital I, so "in" would
// miss "IN" and "inr" would not be three letters A to Z.
TEST_F(CurrencyTest, UpperCasingIgnoresATurkishProcessLocale) {
  VELLAMORTH_WITH_LOCALE(turkish, "tr_TR.UTF-8");
  set_locale(nullptr, nullptr, "hi_in.UTF-8");
  EXPECT_EQ(default_currency_code(), "INR");
  EXPECT_EQ(normalize_currency_code("inr"), "INR");
  EXPECT_EQ(normalize_currency_code(" chf "), "CHF");
}

}  // namespace
}  // namespace vellamorth::retainer
