// Day cells read as hours, and the bounds of a month.
#include "retainer/hours.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/number.hpp"
#include "core/text.hpp"

namespace vellamorth::retainer {
namespace {

bool ascii_iequals(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits, point and exponent of a decimal, after its sign.
bool is_decimal_body(std::string_view s) {
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

double number_or_zero(std::string_view piece) {
  const auto v = parse_plain_decimal(piece);
  return v ? *v : 0.0;
}

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Unicode White_Space within ASCII: tab, line feed, vertical tab, form feed, carriage return, space.
bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view ascii_trim(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  return s;
}

bool is_h(char c) { return c == 'h' || c == 'H'; }
bool is_m(char c) { return c == 'm' || c == 'M'; }

// The hours of a trimmed cell. `trim` trims a piece; the letters h and m and the number's
// exponent and words are matched in either case, which for ASCII text is the same as lower-casing
// first.
template <class Trim>
double hours_of(std::string_view t, Trim trim) {
  if (t.empty()) return 0;
  std::size_t h = 0;
  while (h < t.size() && !is_h(t[h])) ++h;
  if (h < t.size()) {
    const auto before = trim(t.substr(0, h));
    const double hours = number_or_zero(before);
    const auto rest_owner = trim(t.substr(h + 1));
    const std::string_view rest = rest_owner;
    double minutes = 0;
    if (!rest.empty() && is_m(rest.back())) {
      const auto m = trim(rest.substr(0, rest.size() - 1));
      minutes = number_or_zero(m);
    }
    return hours + minutes / 60;
  }
  if (is_m(t.back())) {
    const auto m = trim(t.substr(0, t.size() - 1));
    return number_or_zero(m) / 60;
  }
  return number_or_zero(t);
}

}  // namespace

std::optional<double> parse_plain_decimal(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (ascii_iequals(body, "inf") || ascii_iequals(body, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (ascii_iequals(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  if (!is_decimal_body(body)) return std::nullopt;
  return core::parse_f64(text);
}

double parse_hours(std::string_view cell) {
  double hours = 0;
  if (is_ascii(cell)) {
    hours = hours_of(ascii_trim(cell), ascii_trim);
  } else {
    // Full Unicode trimming and lower-casing; the pieces are trimmed the same way.
    const std::string t = core::to_lower(core::trim(cell));
    hours = hours_of(t, [](std::string_view s) { return core::trim(s); });
  }
  return std::isfinite(hours) ? hours : 0.0;
}

std::optional<MonthBounds> month_bounds(core::Date date) {
  using namespace std::chrono;
  const year_month_day ymd{date};
  const core::Date first{ymd.year() / ymd.month() / 1};
  if (!core::in_date_range(first)) return std::nullopt;
  // The last day is the day before the first of the next month, which December of the
  // calendar's last year does not have.
  if (ymd.month() == December && ymd.year() == year_month_day{core::kMaxDate}.year()) return std::nullopt;
  const core::Date last{ymd.year() / ymd.month() / std::chrono::last};
  return MonthBounds{first, last};
}

std::optional<MonthBounds> month_bounds(std::string_view date_text) {
  const auto date = core::parse_date(date_text);
  if (!date) return std::nullopt;
  return month_bounds(*date);
}

}  // namespace vellamorth::retainer
