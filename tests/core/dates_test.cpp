// Civil dates: "%Y-%m-%d" reading and writing, day arithmetic, weekdays.
#include "core/dates.hpp"

#include <gtest/gtest.h>

#include "test_env.hpp"

namespace vellamorth::core {
namespace {

using namespace std::chrono;

// Date has to allow day arithmetic (kMaxDate - days{1} below), hence the conversion. The fields
// are not checked here, so pass a real calendar date.
constexpr Date ymd(int y, unsigned m, unsigned d) { return Date{year{y} / month{m} / day{d}}; }

// A year without a sign may be short and is taken literally: 24-01-29 is in the year 24, not 2024.
// A sign admits longer years, leading zeros included, so +0002024-1-2 is 2024-01-02.
TEST(DatesTest, ReadsDatesInTheirAdmittedForms) {
  struct Case {
    const char* text;
    Date want;
  } cases[] = {
      {"2026-05-18", ymd(2026, 5, 18)},  {"2024-02-29", ymd(2024, 2, 29)},   {"2000-02-29", ymd(2000, 2, 29)},
      {"2026-5-8", ymd(2026, 5, 8)},     {"24-01-29", ymd(24, 1, 29)},       {"0000-01-01", ymd(0, 1, 1)},
      {"+2026-05-18", ymd(2026, 5, 18)}, {"+10000-01-01", ymd(10000, 1, 1)}, {"-0001-12-31", ymd(-1, 12, 31)},
      {"+0002024-1-2", ymd(2024, 1, 2)},
  };
  for (const auto& c : cases) {
    auto r = parse_date(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error();
    EXPECT_EQ(*r, c.want) << c.text;
  }
  EXPECT_EQ(*parse_date("+32767-12-31"), kMaxDate);
  EXPECT_EQ(*parse_date("-32767-01-01"), kMinDate);
}

// The error tells how reading failed: too short when the text ends before a day, invalid at a
// character that does not fit, too long when text follows a complete date. 2026-05-180 is too long
// because the day takes two digits and a 0 remains. Well-formed text that names no date in the
// range is out of range.
TEST(DatesTest, RefusesOtherTextsWithTheReadersErrors) {
  struct Case {
    const char* text;
    std::string_view error;
  } cases[] = {
      {"", kDateTooShort},
      {"2026", kDateTooShort},
      {"2026-05", kDateTooShort},
      {"2026-05-", kDateTooShort},
      {"+", kDateTooShort},
      {"abc", kDateInvalid},
      {" 2026-05-18", kDateInvalid},
      {"2026-05-18 ", kDateTooLong},
      {"2026/05/18", kDateInvalid},
      {"2026-05-x", kDateInvalid},
      {"20260-05-18", kDateInvalid},  // a year without sign has at most four digits
      {"2026-05-180", kDateTooLong},
      {"2026-05-18T00:00", kDateTooLong},
      {"2026-13-01", kDateOutOfRange},
      {"2026-00-10", kDateOutOfRange},
      {"2026-05-32", kDateOutOfRange},
      {"2026-05-00", kDateOutOfRange},
      {"2025-02-29", kDateOutOfRange},
      {"2025-02-30", kDateOutOfRange},
      {"1900-02-29", kDateOutOfRange},
      {"+32768-01-01", kDateOutOfRange},
      {"-99999999999999999999999-01-01", kDateOutOfRange},
      {"2026-\xef\xbc\x90"
       "5-18",
       kDateInvalid},  // a fullwidth digit
  };
  for (const auto& c : cases) {
    auto r = parse_date(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
}

// Years above 9999 need the plus sign, since the reader takes at most four digits without one.
TEST(DatesTest, WritesDatesSoThatTheyReadBack) {
  EXPECT_EQ(format_date(ymd(2026, 5, 8)), "2026-05-08");
  EXPECT_EQ(format_date(ymd(24, 1, 29)), "0024-01-29");
  EXPECT_EQ(format_date(ymd(10000, 1, 1)), "+10000-01-01");
  EXPECT_EQ(format_date(ymd(-1, 12, 31)), "-0001-12-31");
  for (Date d : {kMinDate, kMaxDate, ymd(0, 1, 1), ymd(9999, 12, 31), ymd(1970, 1, 1)}) {
    EXPECT_EQ(*parse_date(format_date(d)), d) << format_date(d);
  }
}

TEST(DatesTest, AddsDaysWithinTheRange) {
  EXPECT_EQ(add_days(ymd(2026, 5, 18), -7), ymd(2026, 5, 11));
  EXPECT_EQ(add_days(ymd(2024, 2, 28), 1), ymd(2024, 2, 29));
  EXPECT_EQ(add_days(ymd(2025, 12, 31), 1), ymd(2026, 1, 1));
  EXPECT_EQ(add_days(kMinDate, -1), std::nullopt);
  EXPECT_EQ(add_days(kMaxDate, 1), std::nullopt);
  EXPECT_EQ(add_days(kMaxDate, -1), kMaxDate - days{1});
  EXPECT_EQ(add_days(kMinDate, INT64_MAX), std::nullopt);
  // INT64_MIN cut to 32 bits would be 0 and give back kMaxDate, so the count must be judged at
  // full width.
  EXPECT_EQ(add_days(kMaxDate, INT64_MIN), std::nullopt);
}

TEST(DatesTest, WeekdaysCountFromSunday) {
  EXPECT_EQ(weekday(ymd(2026, 5, 17)), 0u);  // a Sunday
  EXPECT_EQ(weekday(ymd(2026, 5, 18)), 1u);
  EXPECT_EQ(weekday(ymd(2026, 5, 23)), 6u);
  EXPECT_EQ(weekday(ymd(1970, 1, 1)), 4u);
}

TEST(DatesTest, UtcDateIgnoresTheTimeZone) {
  TempEnv env;
  env.set("TZ", "Pacific/Kiritimati");
  // Kiritimati is 14 hours ahead of UTC, so the local time there is already 13:59 on 21 February.
  const auto t = sys_days{ymd(2024, 2, 20)} + hours{23} + minutes{59};
  EXPECT_EQ(utc_date(t), ymd(2024, 2, 20));
  // This is 23 hours before the epoch: rounding towards zero would give 1970-01-01, so the day has
  // to be rounded down.
  EXPECT_EQ(utc_date(sys_days{ymd(1969, 12, 31)} + hours{1}), ymd(1969, 12, 31));
}

TEST(DatesTest, ReadingAndWritingIgnoreTheLocale) {
  // German number formatting groups thousands with a dot, which could turn the year into 2.026.
  VELLAMORTH_WITH_LOCALE(locale, "de_DE.UTF-8");
  EXPECT_EQ(*parse_date("2026-05-18"), ymd(2026, 5, 18));
  EXPECT_EQ(format_date(ymd(2026, 5, 18)), "2026-05-18");
}

}  // namespace
}  // namespace vellamorth::core
