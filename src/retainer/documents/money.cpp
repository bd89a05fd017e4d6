/*
 * Turns doubles into the amounts printed on invoices and user text into HTML. Each amount takes
 * the same path: the sign and the non-finite cases are written first, the magnitude is then
 * rounded to text, and grouping works on that text, not on the number. The currency functions only
 * decide what stands before the grouped amount. The HTML part escapes in one pass and builds
 * multi-line text on top of it. No state is kept between calls.
 */
#include "retainer/documents/money.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "core/text.hpp"
#include "retainer/currency.hpp"

namespace vellamorth::retainer {

namespace {

// An empty text passes too, since no character fails the test.
bool all_ascii_letters(std::string_view s) {
  for (unsigned char c : s) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// Also true for an empty text, which is why format_invoice_money_pdf tests for emptiness
// separately.
bool all_ascii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

std::string with_blank(std::string symbol) {
  if (all_ascii_letters(symbol)) symbol += ' ';
  return symbol;
}

std::string money_with_symbol(std::string symbol, double amount) {
  symbol = with_blank(std::move(symbol));
  symbol += format_grouped_decimal(amount);
  return symbol;
}

// The largest double has 309 integer digits.
using FixedBuffer = std::array<char, 320 + 10>;

// The magnitude of a finite amount with `decimals` decimals: to_chars rounds the exact binary
// value, an exact tie to the even digit.
std::string_view fixed_magnitude(FixedBuffer& buf, double magnitude, int decimals) {
  // The result's error code is not looked at because the buffer cannot be too small: 309 integer
  // digits, the point and at most 9 decimals make 319 characters. Callers must keep `decimals`
  // within 0 to 9 for this to hold.
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::fixed, decimals);
  return {buf.data(), static_cast<std::size_t>(res.ptr - buf.data())};
}

// The sign, and the text of a magnitude that is not finite; false for a finite one.
bool append_sign_or_special(std::string& out, double amount) {
  // signbit instead of a comparison with zero, so that -0.0 and values that round to zero keep
  // their sign: -0.001 with two decimals prints "-0.00".
  if (std::signbit(amount)) out += '-';
  if (std::isnan(amount)) {
    out += "NaN";
    return true;
  }
  if (std::isinf(amount)) {
    out += "inf";
    return true;
  }
  return false;
}

}  // namespace

void append_fixed(std::string& out, double amount, int decimals) {
  if (append_sign_or_special(out, amount)) return;
  FixedBuffer buf;
  // The sign is already written, so only the magnitude goes on. Decimals are clamped to keep
  // within the buffer: -1 acts as 0, 12 as 9.
  out += fixed_magnitude(buf, std::fabs(amount), decimals < 0 ? 0 : decimals > 9 ? 9 : decimals);
}

std::string format_fixed(double amount, int decimals) {
  std::string out;
  append_fixed(out, amount, decimals);
  return out;
}

std::string format_grouped_decimal(double amount) {
  std::string out;
  if (append_sign_or_special(out, amount)) return out;
  FixedBuffer buf;
  const std::string_view text = fixed_magnitude(buf, std::fabs(amount), 2);
  // The point is found every time, as the value is finite here and two decimals are requested.
  const std::size_t dot = text.find('.');
  const std::string_view integer = text.substr(0, dot);
  const std::string_view fraction = text.substr(dot);  // ".dd"

  out.reserve(out.size() + integer.size() + integer.size() / 3 + fraction.size());
  for (std::size_t i = 0; i < integer.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains. For 1234567 that is before
    // index 1 (6 left) and index 4 (3 left), giving "1,234,567"; the test on i keeps "123" from
    // starting with a comma.
    if (i != 0 && (integer.size() - i) % 3 == 0) out += ',';
    out += integer[i];
  }
  out += fraction;
  return out;
}

std::string invoice_currency_symbol(const Config& config) {
  // Trimmed before the cut, so leading blanks do not use up the four places. The cut counts code
  // points, not bytes, and so does not split a multi-byte symbol.
  std::string symbol = core::take_code_points(core::trim(config.currency_symbol), 4);
  if (symbol.empty()) symbol = default_currency_symbol();
  return symbol;
}

std::string invoice_money_prefix(const Config& config) { return with_blank(invoice_currency_symbol(config)); }

std::string format_invoice_money(const Config& config, double amount) {
  return money_with_symbol(invoice_currency_symbol(config), amount);
}

std::string format_invoice_money_pdf(const Config& config, bool has_amount_font, double amount) {
  std::string symbol = invoice_currency_symbol(config);
  // An ASCII symbol such as "kr" is kept even without the font; an empty one falls through to the
  // code.
  if (has_amount_font || (!symbol.empty() && all_ascii(symbol))) return money_with_symbol(std::move(symbol), amount);
  std::string out = normalize_currency_code(config.currency_code);
  out += ' ';
  out += format_grouped_decimal(amount);
  return out;
}

// `text` must not point into `out`, since appending may move the buffer.
void append_html_escaped(std::string& out, std::string_view text) {
  // One pass gives the same text as the four replacements in turn: "&" is replaced first, so the
  // entities of the later replacements are never touched again.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view entity;
    switch (text[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '"':
        entity = "&quot;";
        break;
      default:
        continue;
    }
    // `start` marks the first byte not yet copied, so plain runs are appended whole: "a<b" adds
    // "a", "&lt;" and, after the loop, "b".
    out.append(text.substr(start, i - start));
    out.append(entity);
    start = i + 1;
  }
  out.append(text.substr(start));
}

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_html_escaped(out, text);
  return out;
}

std::string html_multiline(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string trimmed = core::trim(line);
    if (!trimmed.empty()) {
      // The break depends on what is already written, so blank lines leave none behind: "a\n\n<b"
      // gives "a<br />&lt;b".
      if (!out.empty()) out += "<br />";
      append_html_escaped(out, trimmed);
    }
    if (last) break;
    start = end + 1;
  }
  return out;
}

}  // namespace vellamorth::retainer
