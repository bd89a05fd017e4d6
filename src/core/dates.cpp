/*
 * Reads and writes dates as year-month-day text and does small calendar sums on day counts.
 * parse_date moves one position through the text by way of read_number and expect_dash, and the
 * first failure decides which error is returned.
 */
#include "core/dates.hpp"

#include <charconv>
#include <limits>

namespace vellamorth::core {
namespace {

using namespace std::chrono;

// A run of digits read from `text` at `pos`: at least one, at most `max`. Values too large for
// any date saturate (the range check comes later, once the whole text has been read).
struct Number {
  std::int64_t value = 0;
  std::string_view error;  // empty on success
};

// Once a value reaches this, further digits are consumed but not added, so it stays below about
// 1.1e13 and cannot overflow however long the run is.
constexpr std::int64_t kSaturated = std::int64_t{1} << 40;

Number read_number(std::string_view text, std::size_t& pos, std::size_t max) {
  if (pos >= text.size()) return {0, kDateTooShort};
  std::int64_t v = 0;
  std::size_t n = 0;
  while (n < max && pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    if (v < kSaturated) v = v * 10 + (text[pos] - '0');
    ++pos;
    ++n;
  }
  if (n == 0) return {0, kDateInvalid};
  return {v, {}};
}

// Moves `pos` past the dash only on success, which is reported as an empty view.
std::string_view expect_dash(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) return kDateTooShort;
  if (text[pos] != '-') return kDateInvalid;
  ++pos;
  return {};
}

}  // namespace

Result<Date> parse_date(std::string_view text) {
  std::size_t pos = 0;
  std::int64_t y = 0;
  // A sign lifts the four-digit limit on the year: "+12345-01-01" is read, but "12345-01-01" stops
  // after 1234 and fails where a dash is expected.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    const bool negative = text[0] == '-';
    pos = 1;
    Number n = read_number(text, pos, std::numeric_limits<std::size_t>::max());
    if (!n.error.empty()) return make_error(std::string(n.error));
    y = negative ? -n.value : n.value;
  } else {
    Number n = read_number(text, pos, 4);
    if (!n.error.empty()) return make_error(std::string(n.error));
    y = n.value;
  }
  if (auto e = expect_dash(text, pos); !e.empty()) return make_error(std::string(e));
  // One digit is enough for month and day, so "2024-1-5" is accepted.
  Number m = read_number(text, pos, 2);
  if (!m.error.empty()) return make_error(std::string(m.error));
  // Checked before reading on, so "2024-13" is out of range rather than too short.
  if (m.value < 1 || m.value > 12) return make_error(std::string(kDateOutOfRange));
  if (auto e = expect_dash(text, pos); !e.empty()) return make_error(std::string(e));
  Number d = read_number(text, pos, 2);
  if (!d.error.empty()) return make_error(std::string(d.error));
  if (d.value < 1 || d.value > 31) return make_error(std::string(kDateOutOfRange));
  if (pos != text.size()) return make_error(std::string(kDateTooLong));

  // Must come before the cast to int, which a saturated value would not fit; these are also the
  // limits of std::chrono::year.
  if (y < -32767 || y > 32767) return make_error(std::string(kDateOutOfRange));
  const year_month_day ymd{year{static_cast<int>(y)}, month{static_cast<unsigned>(m.value)},
                           day{static_cast<unsigned>(d.value)}};
  // Catches days that the month lacks, such as 2023-02-29.
  if (!ymd.ok()) return make_error(std::string(kDateOutOfRange));
  return Date{ymd};
}

// Pads the year to four digits and signs it outside 0 to 9999, in the form parse_date reads back:
// 12345 gives "+12345", -5 gives "-0005".
void append_date(std::string& out, Date d) {
  const year_month_day ymd{d};
  const int y = static_cast<int>(ymd.year());
  const unsigned m = static_cast<unsigned>(ymd.month());
  const unsigned dd = static_cast<unsigned>(ymd.day());
  if (y < 0 || y > 9999) out += y < 0 ? '-' : '+';
  const unsigned ay = static_cast<unsigned>(y < 0 ? -y : y);
  char digits[8];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, ay);
  (void)ec;
  const std::size_t len = static_cast<std::size_t>(end - digits);
  if (len < 4) out.append(4 - len, '0');
  out.append(digits, len);
  out += '-';
  out += static_cast<char>('0' + m / 10);
  out += static_cast<char>('0' + m % 10);
  out += '-';
  out += static_cast<char>('0' + dd / 10);
  out += static_cast<char>('0' + dd % 10);
}

std::string format_date(Date d) {
  std::string s;
  s.reserve(10);
  append_date(s, d);
  return s;
}

std::optional<Date> add_days(Date d, std::int64_t n) {
  const std::int64_t base = d.time_since_epoch().count();
  // Both ends of the range are a few million days from the epoch, so this cannot overflow for
  // any `n` that could land inside it.
  if (n > 100'000'000 || n < -100'000'000) return std::nullopt;
  const Date r{days{base + n}};
  if (!in_date_range(r)) return std::nullopt;
  return r;
}

// Counts from Sunday as 0 to Saturday as 6.
unsigned weekday(Date d) { return std::chrono::weekday{d}.c_encoding(); }

// Rounds down, not towards zero, so one second before the epoch falls on 1969-12-31.
Date utc_date(system_clock::time_point t) { return floor<days>(t); }

}  // namespace vellamorth::core
