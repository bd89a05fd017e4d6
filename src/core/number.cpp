#include "core/number.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace vellamorth::core {

void append_f64(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // Whole values of moderate size, the common case in hours and money: the integer and ".0".
  if (std::abs(value) < 1e15 && value == std::trunc(value)) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
    (void)ec;
    out.append(buf, end);
    out += ".0";
    return;
  }
  // Shortest round-trip digits in scientific form, e.g. "-1.2345e+03".
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  (void)ec;
  const char* p = buf;
  if (*p == '-') {
    out += '-';
    ++p;
  }
  char digits[32];
  int length = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') digits[length++] = *p;
  int exp10 = 0;
  bool exp_negative = false;
  for (++p; p < end; ++p) {
    if (*p == '-') exp_negative = true;
    else if (*p >= '0' && *p <= '9') exp10 = exp10 * 10 + (*p - '0');
  }
  if (exp_negative) exp10 = -exp10;
  // value = 0.d1d2...dn × 10^kk, with kk the position of the decimal point.
  const int kk = exp10 + 1;
  const std::string_view d(digits, static_cast<std::size_t>(length));
  if (length <= kk && kk <= 16) {
    // Whole number: digits, padding zeros, ".0".
    out += d;
    out.append(static_cast<std::size_t>(kk - length), '0');
    out += ".0";
  } else if (0 < kk && kk <= 16) {
    out += d.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += d.substr(static_cast<std::size_t>(kk));
  } else if (-5 < kk && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += d;
  } else {
    out += d[0];
    if (length > 1) {
      out += '.';
      out += d.substr(1);
    }
    out += 'e';
    char eb[16];
    auto [ee, eec] = std::to_chars(eb, eb + sizeof eb, kk - 1);
    (void)eec;
    out.append(eb, ee);
  }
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
    // Too large: infinite like strtod; too small: zero.
    bool neg = *first == '-';
    auto e = text.find_first_of("eE");
    bool tiny = e != std::string_view::npos && text.substr(e + 1).starts_with('-');
    if (tiny) return neg ? -0.0 : 0.0;
    return neg ? -HUGE_VAL : HUGE_VAL;
  }
  if (ec != std::errc()) return std::nullopt;
  return value;
}

}  // namespace vellamorth::core
