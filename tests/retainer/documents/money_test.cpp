// Amounts on invoice documents and user texts inside HTML.
#include "retainer/documents/money.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

// Pins the exact text of amounts and of user text placed in HTML. Most checks are tables of input
// and expected output run through a loop, with this helper supplying a configuration that holds
// just a symbol and a code. The tables for plain numbers and for symbols sit in functions of their
// own, so that the same expectations run a second time under a German locale. The tests that do
// depend on the locale set its environment variables first.
Config with_currency(std::string symbol, std::string code = "EUR") {
  Config c;
  c.currency_symbol = std::move(symbol);
  c.currency_code = std::move(code);
  return c;
}

void expect_grouped_decimals() {
  struct Case {
    double amount;
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 0.125 and 0.375 are exact in binary and so are real ties, going to the even digits 2 and 8. A
  // negative amount that rounds to zero keeps its sign.
  const Case cases[] = {
      {0, "0.00"},
      {-0.0, "-0.00"},
      {-0.004, "-0.00"},
      {0.125, "0.12"},  // exact tie: to the even digit
      {0.375, "0.38"},
      {2.675, "2.67"},        // the double lies just below the half
      {999.995, "1,000.00"},  // the double lies just above the half
      {123, "123.00"},
      {1234.5, "1,234.50"},
      {123456, "123,456.00"},
      {1000000, "1,000,000.00"},
      {-1234567.891, "-1,234,567.89"},
      {1e21, "1,000,000,000,000,000,000,000.00"},  // never an exponent
      {inf, "inf"},
      {-inf, "-inf"},
      {nan, "NaN"},
      {-nan, "-NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_grouped_decimal(c.amount), c.text) << c.amount;
  // The largest double is written with all of its 309 integer digits.
  const std::string max = format_grouped_decimal(std::numeric_limits<double>::max());
  EXPECT_EQ(max.substr(0, 8), "179,769,");
  // 309 digits form 103 groups of three, which take 102 commas; the last 3 characters are ".00".
  EXPECT_EQ(max.size(), 309 + 102 + 3);
}

TEST(Money, GroupedDecimal) { expect_grouped_decimals(); }

// German usage would be 1.234,50, so the unchanged table shows that the format ignores the locale.
TEST(Money, GroupedDecimalUnderGermanLocale) {
  VELLAMORTH_WITH_LOCALE(locale, "de_DE.UTF-8");
  expect_grouped_decimals();
}

void expect_symbol_forms() {
  struct Case {
    const char* symbol;
    double amount;
    const char* text;
  };
  // Symbols made only of ASCII letters, such as CHF and kr, get a blank before the amount; R$ and
  // US$, which end in a sign, do not. The minus stands after the symbol, and a fifth character is
  // dropped.
  const Case cases[] = {
      {"$", 1234.5, "$1,234.50"},
      {"$", -5, "$-5.00"},
      {"CHF", 1234.5, "CHF 1,234.50"},
      {"kr", 1234.5, "kr 1,234.50"},
      {"R$", 1234.5, "R$1,234.50"},
      {"US$", 1, "US$1.00"},
      {"\u20AC", 1, "\u20AC1.00"},
      {"  CHF \u00A0", 2, "CHF 2.00"},  // trimmed, the no-break space included
      {"ABCDE", 1234.5, "ABCD 1,234.50"},
      {"\u20AC\u20AC\u20AC\u20AC\u20AC", 1, "\u20AC\u20AC\u20AC\u20AC1.00"},  // four characters, not bytes
  };
  for (const auto& c : cases) EXPECT_EQ(format_invoice_money(with_currency(c.symbol), c.amount), c.text) << c.symbol;
}

TEST(Money, InvoiceMoney) { expect_symbol_forms(); }

TEST(Money, InvoiceMoneyUnderGermanLocale) {
  VELLAMORTH_WITH_LOCALE(locale, "de_DE.UTF-8");
  expect_symbol_forms();
}

TEST(Money, BlankSymbolUsesTheLocalesSymbol) {
  TempEnv env;
  // LC_ALL takes precedence over LC_MONETARY, so it has to go before the settings below can count.
  env.unset("LC_ALL");
  env.set("LC_MONETARY", "de_DE.UTF-8");
  EXPECT_EQ(format_invoice_money(with_currency(" \t"), 5), "\u20AC5.00");
  // Changing the variable within one process must change the result, so the symbol may not be
  // remembered from the first call.
  env.set("LC_MONETARY", "de_CH.UTF-8");
  EXPECT_EQ(format_invoice_money(with_currency(""), 5), "CHF 5.00");
}

TEST(Money, PdfFallsBackToTheCodeWithoutItsFont) {
  TempEnv env;
  env.unset("LC_ALL");
  // Swedish gives SEK and kr, which no row configures, so either one in a result must come from
  // the locale.
  env.set("LC_MONETARY", "sv_SE.UTF-8");
  struct Case {
    const char* symbol;
    const char* code;
    bool font;
    double amount;
    const char* text;
  };
  // The symbol is settled before the code is considered: in the last row the blank symbol becomes
  // kr, which is ASCII, and GBP is never used. A valid code is put into upper case.
  const Case cases[] = {
      {"\u20AC", "EUR", true, 1234.5, "\u20AC1,234.50"},
      {"\u20AC", "eur", false, 1234.5, "EUR 1,234.50"},
      {"\u20AC", "EUR", false, -5, "EUR -5.00"},
      {"\u20AC", "", false, 1, "SEK 1.00"},      // a blank code: the locale's
      {"\u20AC", "EURO", false, 1, "SEK 1.00"},  // an invalid code: the locale's
      {"$", "USD", false, 1, "$1.00"},           // ASCII symbols keep their form
      {"CHF", "CHF", false, 1, "CHF 1.00"},
      {"", "GBP", false, 1, "kr 1.00"},  // the locale's symbol is ASCII
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_invoice_money_pdf(with_currency(c.symbol, c.code), c.font, c.amount), c.text)
        << c.symbol << " " << c.code << " " << c.font;
  }
}

TEST(Markup, Escape) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Text that already looks escaped is escaped again, so the function must be applied exactly
  // once.
  const Case cases[] = {
      {"a<b & c>d", "a&lt;b &amp; c&gt;d"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"it's", "it's"},
      {"&lt;", "&amp;lt;"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"M\u00FCller", "M\u00FCller"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(html_escape(c.in), c.out) << c.in;
}

TEST(Markup, Multiline) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Lines are trimmed and blank ones dropped before joining, so no break stands at either end.
  // Typed angle brackets are escaped, while the inserted breaks remain markup.
  const Case cases[] = {
      {"Main St 1\nSpringfield", "Main St 1<br />Springfield"},
      {"  Main St 1  \n\n   \n\tSpringfield\n", "Main St 1<br />Springfield"},
      {"One\r\nTwo\r\n", "One<br />Two"},
      {"One\rTwo", "One\rTwo"},  // a lone carriage return does not end a line
      {"A & B\n<C>", "A &amp; B<br />&lt;C&gt;"},
      {" \n\t\n\u00A0", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(html_multiline(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vellamorth::retainer
