// Hours of day cells, month bounds, and the store's operations on weeks.
#include "retainer/weeks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/fs.hpp"
#include "fault_env.hpp"
#include "retainer/data_store.hpp"
#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

namespace fs = std::filesystem;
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

// ---------------------------------------------------------------------------------------------

RowData row(std::string id, std::string name, std::string project, std::string notes = {},
            std::array<std::string, 7> days = {}) {
  return RowData{std::move(id), std::move(name), std::move(project), std::move(notes), std::move(days)};
}

class WeeksTest : public testing::Test {
 protected:
  TempEnv env;
  DataStore store = DataStore::load();
  std::string file_text() const { return *core::read_file(store.path); }
  DataStore reloaded() const { return DataStore::load_from(store.path); }
};

TEST_F(WeeksTest, GetWeekOfAWeekNeverSavedIsEmptyAndStoresNothing) {
  EXPECT_TRUE(store.get_week("2026-05-18").empty());
  EXPECT_TRUE(store.data.weeks.empty());
  EXPECT_FALSE(fs::exists(store.path));
}

TEST_F(WeeksTest, SetWeekKeepsRowsThatNameAClientAndTrimsTheirTexts) {
  const std::array<std::string, 7> days = {" 1h ", "", "2", "", "", "", "\t"};
  ASSERT_TRUE(store.set_week("2026-05-18", {
                                               row("", "  ", "Dropped project", "notes", {"8", "", "", "", "", "", ""}),
                                               row("", " Acme ", " Support ", " call ", days),
                                               row(" ", "", "Kept: an id of one blank"),
                                               row("client-1", "", ""),
                                           }));
  const std::vector<RowData> want = {row("", "Acme", "Support", "call", days), row(" ", "", "Kept: an id of one blank"),
                                     row("client-1", "", "")};
  EXPECT_EQ(store.get_week("2026-05-18"), want);
  EXPECT_EQ(reloaded().data.weeks.at("2026-05-18"), want);
}

TEST_F(WeeksTest, SetWeekReplacesTheWholeWeekAndKeepsAnEmptyWeek) {
  ASSERT_TRUE(store.set_week("2026-05-18", {row("c", "Acme", "A"), row("c", "Acme", "B")}));
  ASSERT_TRUE(store.set_week("2026-05-18", {row("c", "Acme", "C")}));
  EXPECT_EQ(store.get_week("2026-05-18"), std::vector<RowData>{row("c", "Acme", "C")});
  ASSERT_TRUE(store.set_week("2026-05-18", {}));
  EXPECT_TRUE(store.data.weeks.contains("2026-05-18"));
  EXPECT_NE(file_text().find("\"2026-05-18\": []"), std::string::npos);
}

TEST_F(WeeksTest, SetWeekTakesAnyKeyAsItCame) {
  ASSERT_TRUE(store.set_week(" not a date ", {row("c", "Acme", "A")}));
  EXPECT_EQ(reloaded().data.weeks.count(" not a date "), 1u);
}

TEST_F(WeeksTest, AFailedSaveKeepsTheChangeInMemory) {
  fs::create_directories(store.path.parent_path());
  test::FileSizeLimit full(0);  // no file can take a byte: the save fails at its first write
  const Status s = store.set_week("2026-05-18", {row("c", "Acme", "A")});
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().find("(os error "), std::string::npos) << s.error();
  EXPECT_EQ(store.get_week("2026-05-18").size(), 1u);
  EXPECT_FALSE(fs::exists(store.path));
}

TEST_F(WeeksTest, CopyLastWeekAppendsTheLinesTheWeekLacks) {
  const std::array<std::string, 7> hours = {"1", "2", "", "", "", "", ""};
  store.data.weeks["2026-05-18"] = {row("client-1", "Acme", "Support", "mine", hours)};
  store.data.weeks["2026-05-11"] = {
      row("client-1", "Acme", "Support", "old notes", hours),
      row("client-1", "Acme", "Hosting", "old", hours),
      row("client-2", "Beta", "Build", "x", hours),
      row("client-2", "Beta", "Build", "y", hours),
      row("client-1", "acme", "Support"),  // lines compare case-sensitively
  };
  auto r = store.copy_last_week("2026-05-18");
  ASSERT_TRUE(r) << r.error();
  const std::vector<RowData> want = {
      row("client-1", "Acme", "Support", "mine", hours),
      row("client-1", "Acme", "Hosting"),
      row("client-2", "Beta", "Build"),
      row("client-2", "Beta", "Build"),  // a repeated line appends twice
      row("client-1", "acme", "Support"),
  };
  EXPECT_EQ(*r, want);
  EXPECT_EQ(store.get_week("2026-05-18"), want);
  EXPECT_EQ(reloaded().data.weeks.at("2026-05-18"), want);
  EXPECT_EQ(store.data.weeks.at("2026-05-11").size(), 5u);  // last week is only read
}

TEST_F(WeeksTest, CopyLastWeekReadsTheCanonicalKeySevenDaysBefore) {
  store.data.weeks["2026-05-11"] = {row("a", "A", "From the canonical key")};
  store.data.weeks["2026-5-11"] = {row("b", "B", "Not read: another key")};
  EXPECT_EQ(*store.copy_last_week("2026-5-18"), std::vector<RowData>{row("a", "A", "From the canonical key")});
  // Across a year's end and a leap day.
  store.data.weeks["2025-12-29"] = {row("c", "C", "Year")};
  EXPECT_EQ(store.copy_last_week("2026-01-05")->at(0).project, "Year");
  store.data.weeks["2024-02-26"] = {row("d", "D", "Leap")};
  EXPECT_EQ(store.copy_last_week("2024-03-04")->at(0).project, "Leap");
}

TEST_F(WeeksTest, CopyLastWeekOfAnEmptyWeekStoresAndSavesAnEmptyList) {
  auto r = store.copy_last_week("2026-05-18");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
  EXPECT_TRUE(reloaded().data.weeks.at("2026-05-18").empty());
}

TEST_F(WeeksTest, CopyLastWeekCleansTheWeekButReturnsTheRowsAsAssembled) {
  store.data.weeks["2026-05-18"] = {row("", " ", "blank row"), row("c", " Acme ", "P")};
  auto r = store.copy_last_week("2026-05-18");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (std::vector<RowData>{row("", " ", "blank row"), row("c", " Acme ", "P")}));
  EXPECT_EQ(store.get_week("2026-05-18"), std::vector<RowData>{row("c", "Acme", "P")});
}

TEST_F(WeeksTest, CopyLastWeekRefusesAKeyThatIsNotADateAndChangesNothing) {
  store.data.weeks["2026-13-01"] = {row("", "", "unclean, stays")};
  store.data.weeks["notes"] = {row("", "", "unclean, stays")};
  const StoreData before = store.data;
  struct Case {
    const char* key;
    const char* error;
  } cases[] = {
      {"2026-13-01", "input is out of range"},
      {"2026-05", "premature end of input"},
      {"notes", "input contains invalid characters"},
      {"2026-05-18x", "trailing input"},
      {"", "premature end of input"},
      {"-32767-01-03", "input is out of range"},  // no week before
  };
  for (const auto& c : cases) {
    auto r = store.copy_last_week(c.key);
    ASSERT_FALSE(r) << c.key;
    EXPECT_EQ(r.error(), c.error) << c.key;
  }
  EXPECT_EQ(store.data, before);
  EXPECT_FALSE(fs::exists(store.path));
}

TEST_F(WeeksTest, CopyLastWeekReportsAFailedSaveWithTheChangeInMemory) {
  store.data.weeks["2026-05-11"] = {row("a", "A", "P")};
  fs::create_directories(store.path.parent_path());
  test::FileSizeLimit full(0);
  auto r = store.copy_last_week("2026-05-18");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("(os error "), std::string::npos);
  EXPECT_EQ(store.get_week("2026-05-18").size(), 1u);
}

}  // namespace
}  // namespace vellamorth::retainer
