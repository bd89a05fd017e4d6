// Day cells read as hours, plain decimals, and month bounds.
#include "retainer/hours.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

using namespace std::chrono;

struct HoursCase {
  const char* cell;
  double hours;
};

const HoursCase kHoursCases[] = {
    {"1.5", 1.5},
    {"1h 30m", 1.5},
    {"90m", 1.5},
    {"1h30m", 1.5},
    {"1 h 30 m", 1.5},
    {"1.5H", 1.5},
    {"1H 30M", 1.5},
    {"2h", 2},
    {"30m", 0.5},
    {"0.25h", 0.25},
    {"1h30", 1},  // the rest does not end with "m"
    {"h30m", 0.5},
    {"90", 90},  // a bare number is hours
    {"1e1", 10},
    {"1E1", 10},
    {".5", 0.5},
    {"5.", 5},
    {"+2", 2},
    {"-1h 30m", -0.5},  // hours and minutes keep their own signs
    {"-2", -2},
    {"", 0},
    {"   ", 0},
    {" \t1.5\n", 1.5},
    {"\xc2\xa0"
     "2h\xe2\x80\x83",
     2},  // no-break space and em space are trimmed
    {"1h\xc2\xa0"
     "30m",
     1.5},
    {"1,5", 0},
    {"abc", 0},
    {"90 min", 0},
    {"1.5.0", 0},
    {"1 5", 0},
    {"1e", 0},
    {"e5", 0},
    {"+-1", 0},
    {"1_000", 0},
    {"0x10", 0},
    {"1hh", 1},  // split at the first "h": the rest "h" is not minutes
    {"2h 1h", 2},
    // Results that are not finite count as no hours.
    {"inf", 0},
    {"infinity", 0},
    {"-inf", 0},
    {"nan", 0},
    {"NaN", 0},
    {"1e400", 0},
    {"1e400h", 0},
    {"1h 1e400m", 0},
    {"nan(1)", 0},
    {"1e-400", 0},
    {"1h 1e308m", 1 + 1e308 / 60},
};

void expect_hours_table() {
  for (const auto& c : kHoursCases) {
    const double got = parse_hours(c.cell);
    EXPECT_TRUE(std::isfinite(got)) << '"' << c.cell << '"';
    EXPECT_DOUBLE_EQ(got, c.hours) << '"' << c.cell << '"';
  }
}

TEST(ParseHoursTest, ReadsEveryFormOfACell) { expect_hours_table(); }

TEST(ParseHoursTest, ReadsTheSameUnderAGermanLocale) {
  VELLAMORTH_WITH_LOCALE(locale, "de_DE.UTF-8");
  expect_hours_table();
}

TEST(ParseHoursTest, ReadsTheSameUnderATurkishLocale) {
  // Lower-casing is the root locale's: "I" stays an "i" and "H" an "h".
  VELLAMORTH_WITH_LOCALE(locale, "tr_TR.UTF-8");
  expect_hours_table();
}

TEST(PlainDecimalTest, ReadsWholeDecimalsOnly) {
  struct Case {
    const char* text;
    std::optional<double> want;
  } cases[] = {
      {"1.5", 1.5},
      {".5", 0.5},
      {"5.", 5},
      {"-2e1", -20},
      {"+3", 3},
      {"1E2", 100},
      {"0", 0},
      {"", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"90m", std::nullopt},
      {"1h 30m", std::nullopt},
      {".", std::nullopt},
      {"1e+", std::nullopt},
      {"1e400", HUGE_VAL},
      {"-1e400", -HUGE_VAL},
      {"1e-400", 0.0},
      // Far below the smallest double without an exponent: zero, not infinity.
      {"0.00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
       0.0},
      {"INF", HUGE_VAL},
      {"-Infinity", -HUGE_VAL},
      {"infinit", std::nullopt},
      {"nan(1)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_plain_decimal(c.text), c.want) << '"' << c.text << '"';
  EXPECT_TRUE(std::isnan(*parse_plain_decimal("NaN")));
  EXPECT_TRUE(std::isnan(*parse_plain_decimal("-nan")));
}

constexpr core::Date ymd(int y, unsigned m, unsigned d) { return core::Date{year{y} / month{m} / day{d}}; }

TEST(MonthBoundsTest, GivesTheFirstAndLastDayOfTheMonth) {
  struct Case {
    const char* text;
    std::optional<MonthBounds> want;
  } cases[] = {
      {"2024-02-10", MonthBounds{ymd(2024, 2, 1), ymd(2024, 2, 29)}},
      {"2023-02-01", MonthBounds{ymd(2023, 2, 1), ymd(2023, 2, 28)}},
      {"2000-02-15", MonthBounds{ymd(2000, 2, 1), ymd(2000, 2, 29)}},  // divisible by 400: leap
      {"1900-02-15", MonthBounds{ymd(1900, 2, 1), ymd(1900, 2, 28)}},  // divisible by 100: not
      {"2025-12-31", MonthBounds{ymd(2025, 12, 1), ymd(2025, 12, 31)}},
      {"2026-01-01", MonthBounds{ymd(2026, 1, 1), ymd(2026, 1, 31)}},
      {"2026-04-30", MonthBounds{ymd(2026, 4, 1), ymd(2026, 4, 30)}},
      {"2026-4-3", MonthBounds{ymd(2026, 4, 1), ymd(2026, 4, 30)}},
      {"+32767-11-30", MonthBounds{ymd(32767, 11, 1), ymd(32767, 11, 30)}},
      {"+32767-12-01", std::nullopt},  // the first of the next month cannot be formed
      {"-32767-01-01", MonthBounds{core::kMinDate, ymd(-32767, 1, 31)}},
      {"2025-02-30", std::nullopt},
      {"2024-02-29x", std::nullopt},
      {"", std::nullopt},
      {"February 2024", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(month_bounds(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace vellamorth::retainer
