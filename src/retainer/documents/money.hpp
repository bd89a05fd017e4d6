#pragma once
// The printed form of amounts on invoice documents, and user texts made safe inside HTML.
// Nothing here looks at the process locale.
#include <string>
#include <string_view>

#include "retainer/config.hpp"
#include "retainer/documents/library.hpp"

namespace vellamorth::retainer {

// The amount with exactly two decimals and "," between groups of three integer digits:
// 1234.5 gives "1,234.50", -0.0 gives "-0.00". The two decimals come from the exact value of the
// double, an exact halfway case going to the even digit (0.125 gives "0.12"). Any set sign bit
// writes "-"; infinity is "inf" and not-a-number "NaN" (with "-" when their sign bit is set).
std::string format_grouped_decimal(double amount);

// The amount in fixed notation with `decimals` decimals (0 to 9), rounded as
// format_grouped_decimal rounds, with "-" when the sign bit is set and no grouping: "1234.50",
// "-0.5". Hours on documents and the numbers of the month CSV.
std::string format_fixed(double amount, int decimals);
void append_fixed(std::string& out, double amount, int decimals);

// The currency symbol the documents print: the trimmed `currency_symbol` setting cut to four
// characters, or the locale's default symbol when the setting is blank.
std::string invoice_currency_symbol(const Config& config);

// What format_invoice_money puts before the amount: the symbol and, when it is made of ASCII
// letters only, a blank. A document works it out once for all of its amounts.
std::string invoice_money_prefix(const Config& config);

// The symbol, a blank when the symbol is made of ASCII letters only ("CHF 1,234.50"), and the
// grouped amount ("$1,234.50", "$-5.00").
std::string format_invoice_money(const Config& config, double amount);

// As format_invoice_money, except that a PDF without its amount font (`has_amount_font` false)
// cannot show a symbol beyond ASCII: then the normalised currency code stands in its place
// ("EUR 1,234.50").
std::string format_invoice_money_pdf(const Config& config, bool has_amount_font, double amount);

// "&", "<", ">" and the double quote replaced by their entities; everything else unchanged.
std::string html_escape(std::string_view text);
// The same appended to `out`.
void append_html_escaped(std::string& out, std::string_view text);

// The text's non-blank lines (split at line feeds, a carriage return before the feed dropped),
// each trimmed and escaped, joined with "<br />". Empty when no line has anything but blanks.
std::string html_multiline(std::string_view text);

}  // namespace vellamorth::retainer
