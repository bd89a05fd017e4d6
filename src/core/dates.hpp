#pragma once
// Civil (proleptic Gregorian) dates: reading and writing "%Y-%m-%d", adding days and weekdays.
// Pure calendar arithmetic on std::chrono; nothing here looks at the locale or the time zone.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vellamorth::core {

// A calendar day. Every Date the functions below produce lies within [kMinDate, kMaxDate].
using Date = std::chrono::sys_days;

inline constexpr Date kMinDate{std::chrono::year{-32767} / std::chrono::January / 1};
inline constexpr Date kMaxDate{std::chrono::year{32767} / std::chrono::December / 31};

// The texts of the date reader's errors.
inline constexpr std::string_view kDateTooShort = "premature end of input";
inline constexpr std::string_view kDateInvalid = "input contains invalid characters";
inline constexpr std::string_view kDateTooLong = "trailing input";
inline constexpr std::string_view kDateOutOfRange = "input is out of range";

// Reads "%Y-%m-%d": a year, "-", a month, "-", a day, and nothing before or after.
//   year:  1 to 4 digits ("2024", "0999", "24"), or "+"/"-" and any number of digits ("-0001");
//   month: 1 or 2 digits, 1 to 12;  day: 1 or 2 digits, a day that the month has.
// No blanks anywhere. Errors, checked as the text is read from the left: the text stops early
// (kDateTooShort), a character that cannot stand there (kDateInvalid), text after the day
// (kDateTooLong), a month, day or date that does not exist or lies outside the range
// (kDateOutOfRange).
Result<Date> parse_date(std::string_view text);

// "%Y-%m-%d": four-digit years 0000 to 9999, other years with their sign ("+10000", "-0001"),
// so that parse_date reads every written date back.
std::string format_date(Date d);
void append_date(std::string& out, Date d);

// `d` moved by `n` days, or none when that leaves [kMinDate, kMaxDate].
std::optional<Date> add_days(Date d, std::int64_t n);

// 0 = Sunday ... 6 = Saturday.
unsigned weekday(Date d);

// The calendar date of a point in time in UTC.
Date utc_date(std::chrono::system_clock::time_point t);

inline bool in_date_range(Date d) { return kMinDate <= d && d <= kMaxDate; }

}  // namespace vellamorth::core
