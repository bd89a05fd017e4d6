#pragma once
// The currency of the user's locale, as the default of the settings' currency code and symbol.
// Every call reads LC_MONETARY, LC_ALL and LANG afresh; nothing is cached.
#include <optional>
#include <string>
#include <string_view>

namespace vellamorth::retainer {

// The ISO 4217 code of the locale's region (three capital letters), "USD" when the locale names
// no region of the currency table. The locale text is LC_MONETARY when it is set and not blank,
// else LC_ALL when it is set (even empty), else LANG when it is set; a value that is not valid
// UTF-8 counts as unset.
std::string default_currency_code();

// The display symbol of default_currency_code(), whatever code the settings hold.
std::string default_currency_symbol();

// The trimmed, upper-cased text when it is exactly three letters A to Z (any three letters, not
// only known codes); default_currency_code() otherwise.
std::string normalize_currency_code(std::string_view code);

// The currency code of a locale text such as "de_DE.UTF-8" or "pt-BR" (the rules of
// default_currency_code after the variable is chosen).
std::string currency_code_for_locale(std::string_view locale);

// The display symbol of a code of the currency table, none for a code it does not list.
std::optional<std::string_view> currency_symbol_for_code(std::string_view code);

}  // namespace vellamorth::retainer
