#include "core/number.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace vellamorth::core {

namespace {

// A decimal of a few fraction digits, the common case in money and hours ("2750.25", "40.5"),
// written without the general shortest-digits search: the fewest fraction digits f for which the
// nearest f-digit decimal m / 10^f reads back as the value. The division is exact to the nearest
// double, as reading the decimal text is. The magnitudes are small enough that m is exact and no
// other decimal of f digits lies within half a unit of the value's last place, so m is the one
// that the shortest search finds; it is checked all the same, and any doubt leaves the value to
// the general path (none is returned).
char* short_decimal(char* out, double value) {
  const double magnitude = std::abs(value);
  if (!(magnitude >= 1e-4 && magnitude < 1e9)) return nullptr;
  constexpr int kMaxDigits = 6;
  double scale = 1;
  for (int f = 1; f <= kMaxDigits; ++f) {
    scale *= 10;
    const double m = std::round(magnitude * scale);
    if (m / scale != magnitude) continue;
    if ((m - 1) / scale == magnitude || (m + 1) / scale == magnitude) return nullptr;
    const auto digits = static_cast<std::uint64_t>(m);
    std::uint64_t unit = 1;
    for (int i = 0; i < f; ++i) unit *= 10;
    if (value < 0) *out++ = '-';
    out = std::to_chars(out, out + 24, digits / unit).ptr;
    *out++ = '.';
    std::uint64_t fraction = digits % unit;
    for (int i = f - 1; i >= 0; --i) {
      out[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    return out + f;
  }
  return nullptr;
}

}  // namespace

char* to_chars_f64(char* out, double value) {
  auto put = [&out](std::string_view s) {
    for (char c : s) *out++ = c;
  };
  auto put_char = [&out](char c) { *out++ = c; };
  auto put_zeros = [&out](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) *out++ = '0';
  };
  if (std::isnan(value)) {
    put("NaN");
    return out;
  }
  if (std::isinf(value)) {
    put(value < 0 ? "-inf" : "inf");
    return out;
  }
  if (value == 0) {
    put(std::signbit(value) ? "-0.0" : "0.0");
    return out;
  }
  // Whole values of moderate size, the common case in hours and money: the integer and ".0".
  if (std::abs(value) < 1e15 && value == std::trunc(value)) {
    out = std::to_chars(out, out + 24, static_cast<long long>(value)).ptr;
    put(".0");
    return out;
  }
  if (char* end = short_decimal(out, value)) return end;
  // Shortest round-trip digits in scientific form, e.g. "-1.2345e+03".
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  (void)ec;
  const char* p = buf;
  if (*p == '-') {
    put_char('-');
    ++p;
  }
  char digits[32];
  int length = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') digits[length++] = *p;
  int exp10 = 0;
  bool exp_negative = false;
  for (++p; p < end; ++p) {
    if (*p == '-')
      exp_negative = true;
    else if (*p >= '0' && *p <= '9')
      exp10 = exp10 * 10 + (*p - '0');
  }
  if (exp_negative) exp10 = -exp10;
  // value = 0.d1d2...dn × 10^kk, with kk the position of the decimal point.
  const int kk = exp10 + 1;
  const std::string_view d(digits, static_cast<std::size_t>(length));
  if (length <= kk && kk <= 16) {
    // Whole number: digits, padding zeros, ".0".
    put(d);
    put_zeros(static_cast<std::size_t>(kk - length));
    put(".0");
  } else if (0 < kk && kk <= 16) {
    put(d.substr(0, static_cast<std::size_t>(kk)));
    put_char('.');
    put(d.substr(static_cast<std::size_t>(kk)));
  } else if (-5 < kk && kk <= 0) {
    put("0.");
    put_zeros(static_cast<std::size_t>(-kk));
    put(d);
  } else {
    put_char(d[0]);
    if (length > 1) {
      put_char('.');
      put(d.substr(1));
    }
    put_char('e');
    out = std::to_chars(out, out + 8, kk - 1).ptr;
  }
  return out;
}

void append_f64(std::string& out, double value) {
  char buf[kF64Chars];
  out.append(buf, to_chars_f64(buf, value));
}

std::string format_f64(double value) {
  std::string s;
  append_f64(s, value);
  return s;
}

std::optional<double> parse_f64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars rejects a leading '+', which the readers of typed numbers accept.
  if (*first == '+') {
    ++first;
    if (first == last || *first == '-' || *first == '+') return std::nullopt;
  }
  double value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ptr != last) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too large: infinite like strtod; too small: zero. Which one it is follows from the place of
    // the first significant digit and the exponent.
    const bool neg = *first == '-';
    std::string_view body(first, static_cast<std::size_t>(last - first));
    if (neg) body.remove_prefix(1);
    const auto e = body.find_first_of("eE");
    const std::string_view mantissa = body.substr(0, e);
    long long magnitude = 0;  // the power of ten of the first significant digit, plus one
    const auto point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const auto first_digit = whole.find_first_not_of('0');
    if (first_digit != std::string_view::npos) {
      magnitude = static_cast<long long>(whole.size() - first_digit);
    } else if (point != std::string_view::npos) {
      const std::string_view frac = mantissa.substr(point + 1);
      const auto nz = frac.find_first_not_of('0');
      magnitude = -static_cast<long long>(nz == std::string_view::npos ? frac.size() : nz);
    }
    if (e != std::string_view::npos) {
      long long exp10 = 0;
      std::string_view digits = body.substr(e + 1);
      const bool exp_neg = !digits.empty() && digits.front() == '-';
      if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
      for (char c : digits) exp10 = std::min(exp10 * 10 + (c - '0'), 1'000'000'000'000LL);
      magnitude += exp_neg ? -exp10 : exp10;
    }
    if (magnitude <= 0) return neg ? -0.0 : 0.0;
    return neg ? -HUGE_VAL : HUGE_VAL;
  }
  if (ec != std::errc()) return std::nullopt;
  return value;
}

}  // namespace vellamorth::core
