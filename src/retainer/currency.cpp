/*
 * Turns the process environment into a default currency by way of one constant table, which is
 * scanned by region to find a code and by code to find a symbol. A locale text is chosen from the
 * environment, cut down to its region and looked up, and a text that leads to no row ends at the
 * fallback code. Normalising a code takes the same path only when the given text does not have the
 * form of a code.
 */
#include "retainer/currency.hpp"

#include <array>
#include <cstdlib>

#include "core/text.hpp"
#include "core/utf8.hpp"

namespace vellamorth::retainer {
namespace {

struct CurrencyRow {
  std::string_view code;
  std::string_view symbol;
  std::string_view regions;  // two-letter region codes separated by spaces
};

// 36 currencies of 66 regions. A region missing here falls back to "USD".
constexpr std::array<CurrencyRow, 36> kCurrencies = {{
    {"USD", "$", "US PR VI GU AS MP"},
    {"EUR", "\u20AC", "IE AT BE CY DE EE ES FI FR GR HR IT LT LU LV MT NL PT SI SK"},
    {"GBP", "\u00A3", "GB IM JE GG"},
    {"CAD", "C$", "CA"},
    {"AUD", "A$", "AU"},
    {"NZD", "$", "NZ"},
    {"CHF", "CHF", "CH LI"},
    {"JPY", "\u00A5", "JP"},
    {"CNY", "\u00A5", "CN"},
    {"HKD", "$", "HK"},
    {"SGD", "$", "SG"},
    {"INR", "\u20B9", "IN"},
    {"BRL", "R$", "BR"},
    {"MXN", "$", "MX"},
    {"ARS", "$", "AR"},
    {"CLP", "$", "CL"},
    {"COP", "$", "CO"},
    {"ZAR", "$", "ZA"},
    {"AED", "AED", "AE"},
    {"SAR", "SAR", "SA"},
    {"ILS", "\u20AA", "IL"},
    {"TRY", "\u20BA", "TR"},
    {"SEK", "kr", "SE"},
    {"NOK", "kr", "NO"},
    {"DKK", "kr", "DK FO GL"},
    {"PLN", "z\u0142", "PL"},
    {"CZK", "K\u010D", "CZ"},
    {"HUF", "Ft", "HU"},
    {"RON", "lei", "RO"},
    {"BGN", "\u043B\u0432", "BG"},
    {"KRW", "\u20A9", "KR"},
    {"THB", "$", "TH"},
    {"MYR", "$", "MY"},
    {"IDR", "$", "ID"},
    {"PHP", "$", "PH"},
    {"VND", "$", "VN"},
}};

constexpr std::string_view kFallbackCode = "USD";

// Each region fills three characters of the list, two letters and a space, hence the step of 3. In
// "CH LI" the offsets are 0 and 3; the bound i + 2 <= 5 still admits the last region, which has no
// space after it. A new row must keep exactly one space between regions.
std::optional<std::string_view> code_for_region(std::string_view region) {
  if (region.size() != 2) return std::nullopt;
  for (const CurrencyRow& row : kCurrencies) {
    for (std::size_t i = 0; i + 2 <= row.regions.size(); i += 3) {
      if (row.regions.substr(i, 2) == region) return row.code;
    }
  }
  return std::nullopt;
}

// The variable's value, or none when it is unset or not valid UTF-8.
std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  // Copied at once, because the text getenv points to may change when the environment is modified.
  std::string s(v);
  if (!core::is_valid_utf8(s)) return std::nullopt;
  return s;
}

// Only LC_MONETARY is passed over when blank. An empty LC_ALL is still chosen, so with LANG set to
// "de_DE.UTF-8" the result is "USD", not "EUR".
std::optional<std::string> chosen_locale() {
  if (auto monetary = env_text("LC_MONETARY"); monetary && !core::is_blank(*monetary)) return monetary;
  if (auto all = env_text("LC_ALL")) return all;
  if (auto lang = env_text("LANG")) return lang;
  return std::nullopt;
}

bool is_three_capitals(std::string_view s) {
  if (s.size() != 3) return false;
  for (char c : s) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

}  // namespace

// Encoding and modifier are cut off before the separator is sought, so the hyphen in "C.UTF-8" is
// not taken for one and "C" gives the fallback. "pt-BR" leaves "BR" and gives "BRL"; "en_USA" is
// shortened to "US".
std::string currency_code_for_locale(std::string_view locale) {
  std::string_view kept = locale.substr(0, locale.find('.'));
  kept = kept.substr(0, kept.find('@'));
  const std::size_t sep = kept.find_first_of("_-");
  if (sep == std::string_view::npos) return std::string(kFallbackCode);
  std::string_view region = kept.substr(sep + 1);
  region = region.substr(0, region.find_first_of("_-"));
  // Upper-cased in the root locale: under a Turkish process locale "in" must still give "IN".
  const std::string upper = core::to_upper(core::take_code_points(region, 2));
  return std::string(code_for_region(upper).value_or(kFallbackCode));
}

std::string default_currency_code() {
  const auto locale = chosen_locale();
  if (!locale) return std::string(kFallbackCode);
  return currency_code_for_locale(*locale);
}

// The match is exact, so "eur" finds nothing. The returned view points into the constant table and
// stays valid for the whole run.
std::optional<std::string_view> currency_symbol_for_code(std::string_view code) {
  for (const CurrencyRow& row : kCurrencies) {
    if (row.code == code) return row.symbol;
  }
  return std::nullopt;
}

std::string default_currency_symbol() {
  // default_currency_code only gives codes of the table.
  return std::string(currency_symbol_for_code(default_currency_code()).value_or("$"));
}

// " eur " becomes "EUR", and "XYZ" is kept although the table has no symbol for it. "EURO" has
// four letters and gives way to the locale's code.
std::string normalize_currency_code(std::string_view code) {
  std::string upper = core::to_upper(core::trim(code));
  if (is_three_capitals(upper)) return upper;
  return default_currency_code();
}

}  // namespace vellamorth::retainer
