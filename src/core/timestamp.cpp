/*
 * Splits a time point into UTC calendar fields and writes them in two layouts. Both go through
 * civil, so they agree on the day and second; utc_compact drops the nanoseconds, so times within
 * one second share a text.
 */
#include "core/timestamp.hpp"

#include <fmt/format.h>

namespace vellamorth::core {
namespace {

using namespace std::chrono;

struct CivilUtc {
  int year;
  unsigned month, day, hour, minute, second;
  long long nanos;  // 0 .. 999'999'999
};

CivilUtc civil(system_clock::time_point t) {
  const auto ns = time_point_cast<nanoseconds>(t);
  const auto day = floor<days>(ns);  // floor, so times before 1970 land on the right day
  const year_month_day ymd{day};
  // Never negative, since day was rounded down: one nanosecond before 1970 gives 1969-12-31,
  // 23:59:59 and nanos 999'999'999.
  const auto since_midnight = ns - day;
  const auto secs = floor<seconds>(since_midnight);
  const hh_mm_ss<seconds> hms{secs};
  return CivilUtc{static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()),
                  static_cast<unsigned>(hms.hours().count()),
                  static_cast<unsigned>(hms.minutes().count()),
                  static_cast<unsigned>(hms.seconds().count()),
                  (since_midnight - secs).count()};
}

}  // namespace

std::string rfc3339_utc(system_clock::time_point t) {
  const CivilUtc c = civil(t);
  std::string out =
      fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", c.year, c.month, c.day, c.hour, c.minute, c.second);
  if (c.nanos != 0) {
    // The coarsest unit is tried first, because a multiple of a million also divides by a
    // thousand. Zero padding keeps the place value: 5'000'000 becomes ".005" and 1'500'000 becomes
    // ".001500".
    if (c.nanos % 1'000'000 == 0) {
      out += fmt::format(".{:03}", c.nanos / 1'000'000);
    } else if (c.nanos % 1'000 == 0) {
      out += fmt::format(".{:06}", c.nanos / 1'000);
    } else {
      out += fmt::format(".{:09}", c.nanos);
    }
  }
  out += "+00:00";
  return out;
}

std::string utc_compact(system_clock::time_point t) {
  const CivilUtc c = civil(t);
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", c.year, c.month, c.day, c.hour, c.minute, c.second);
}

}  // namespace vellamorth::core
