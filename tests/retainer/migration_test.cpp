// Moving the stored weeks to another first day of the week.
#include "retainer/migration.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "../../bench/heavy_store.hpp"
#include "core/dates.hpp"
#include "core/fs.hpp"
#include "fault_env.hpp"
#include "retainer/data_store.hpp"
#include "retainer/hours.hpp"
#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

namespace fs = std::filesystem;

}  // namespace

// Rows in failure messages as their JSON.
void PrintTo(const RowData& r, std::ostream* os) { *os << json::to_compact(r); }

namespace {

// Rows built with the same notes and id differ only in their days, so a migration folds them
// together; pass other notes or another id to keep two rows apart.
RowData row(std::array<std::string, 7> days, std::string notes = "n", std::string id = "client-1") {
  RowData r;
  r.clientId = std::move(id);
  r.clientName = "Acme";
  r.project = "Support";
  r.notes = std::move(notes);
  r.days = std::move(days);
  return r;
}

// Monday's cell, as the week of 2026-05-18 (a Monday) holds it.
std::array<std::string, 7> monday(std::string cell) { return {std::move(cell), "", "", "", "", "", ""}; }
// The same date in the week of Sunday 2026-05-17.
std::array<std::string, 7> sunday_week_monday(std::string cell) { return {"", std::move(cell), "", "", "", "", ""}; }

// The start day counts from 0 for Sunday, so 1 is Monday and 3 is Wednesday. The name shows up in
// the failure trace.
struct MigrationCase {
  const char* name;
  WeekMap weeks;
  unsigned start;
  WeekMap expected;
};

// Cell i of a week belongs to the date key + i, and that date decides the new week and cell. With
// Monday 2026-05-18 moved to Sunday weeks, cell 0 becomes cell 1 of 2026-05-17, while cell 6 is
// the 24th, itself a Sunday, and opens the week 2026-05-24.
std::vector<MigrationCase> migration_cases() {
  // Both rows match and fill the same date, so their cells have to be added.
  const auto two = [](std::string a, std::string b) {
    return std::vector<RowData>{row(monday(std::move(a))), row(monday(std::move(b)))};
  };
  // An empty sum still expects one row with seven empty cells: the row outlives hours that cancel
  // out.
  const auto merged = [](std::string sum) {
    return sum.empty() ? std::vector<RowData>{row({})} : std::vector<RowData>{row(sunday_week_monday(std::move(sum)))};
  };
  // Two near-zero sums differ on purpose: 1 and -1 leave nothing and give an empty cell, while
  // 0.001h twice is 0.12 minutes, a positive time that rounds to "0m". At the ends of the date
  // range a cell whose new week has no valid key stays under its old key, even if that key falls
  // on another weekday than the chosen one.
  return {
      {"MondayToSunday",
       {{"2026-05-18", {row({"1", "2", "3", "4", "5", "6", "7"})}}},
       0,
       {{"2026-05-17", {row({"", "1", "2", "3", "4", "5", "6"})}},
        {"2026-05-24", {row({"7", "", "", "", "", "", ""})}}}},
      {"SundayBackToMondayFoldsIntoOneRowTrimmed",
       {{"2026-05-17", {row({"", " 1", "2 ", "3", "4", "5", "6"})}},
        {"2026-05-24", {row({"7", "", "", "", "", "", ""})}}},
       1,
       {{"2026-05-18", {row({"1", "2", "3", "4", "5", "6", "7"})}}}},
      {"HourAndMinutesAdd", {{"2026-05-18", two("1h", "30m")}}, 0, {{"2026-05-17", merged("1h 30m")}}},
      {"DecimalsAddToWholeHours", {{"2026-05-18", two("1.5", "0.5")}}, 0, {{"2026-05-17", merged("2h")}}},
      {"QuartersAddToMinutes", {{"2026-05-18", two("0.25", "0.25")}}, 0, {{"2026-05-17", merged("30m")}}},
      {"NoTimeLeftIsEmpty", {{"2026-05-18", two("1", "-1")}}, 0, {{"2026-05-17", merged("")}}},
      {"UnreadableCellsThatMeetAreEmpty", {{"2026-05-18", two("abc", "xyz")}}, 0, {{"2026-05-17", merged("")}}},
      {"LessThanHalfAMinuteIsZeroMinutes", {{"2026-05-18", two("0.001", "0.001")}}, 0, {{"2026-05-17", merged("0m")}}},
      {"UnreadableCellOnAnEmptyCellIsCopied",
       {{"2026-05-18", {row(monday(" abc "))}}},
       0,
       {{"2026-05-17", merged("abc")}}},
      {"RowsThatDifferInNotesStaySeparate",
       {{"2026-05-18", {row(monday("1"), "a"), row(monday("2"), "b")}}},
       0,
       {{"2026-05-17", {row(sunday_week_monday("1"), "a"), row(sunday_week_monday("2"), "b")}}}},
      {"BlankCellsAreNotCarried",
       {{"2026-05-18", {row({" 2h ", "   ", "\t", "", "", "", ""})}}},
       0,
       {{"2026-05-17", {row(sunday_week_monday("2h"))}}}},
      {"ARowWithoutHoursStaysInTheWeekOfItsKey",
       {{"2026-05-18", {row({"", " ", "", "", "", "", ""})}}},
       0,
       {{"2026-05-17", {row({})}}}},
      {"ARowWithoutHoursMeetingAMatchingRowChangesNothing",
       {{"2026-05-18", {row(monday("1")), row({})}}},
       0,
       {{"2026-05-17", {row(sunday_week_monday("1"))}}}},
      {"AnEmptyWeekIsGone",
       {{"2026-05-18", {}}, {"2026-05-25", {row(monday("1"))}}},
       1,
       {{"2026-05-25", {row(monday("1"))}}}},
      {"MatchingRowsOfTwoOldWeeksBecomeOneRowInKeyOrder",
       // Sunday-based weeks, moved to Wednesday: the 20th to the 23rd and the 24th meet in the
       // week of the 20th; the rows of the earlier key come first.
       {{"2026-05-24", {row({"4", "", "", "", "", "", ""}, "later")}},
        {"2026-05-17", {row({"", "", "", "3", "", "", "2"}, "x"), row({"", "", "", "", "", "", "1"}, "later")}}},
       3,
       {{"2026-05-20", {row({"3", "", "", "2", "", "", ""}, "x"), row({"", "", "", "1", "4", "", ""}, "later")}}}},
      {"AKeyThatIsNotADateStaysAsItIs",
       {{"someday", {row({" 1 ", "", "", "", "", "", ""}), row({})}}},
       0,
       {{"someday", {row({" 1 ", "", "", "", "", "", ""}), row({})}}}},
      {"CellsBeyondTheLastDateStayInTheirWeek",
       // +32767-12-31 is the last date and a Sunday.
       {{"+32767-12-31", {row({"1", "2", "3", "4", "5", "6", "7"})}}},
       1,
       {{"+32767-12-25", {row({"", "", "", "", "", "", "1"})}},
        {"+32767-12-31", {row({"", "2", "3", "4", "5", "6", "7"})}}}},
      {"AWeekBeforeTheFirstDateKeepsItsCell",
       // -32767-01-01 is the first date and a Saturday: its Sunday-based week would begin before it.
       {{"-32767-01-01", {row({"1", "2", "3", "4", "5", "6", "7"}), row({}, "empty")}}},
       0,
       {{"-32767-01-01", {row({"1", "", "", "", "", "", ""}), row({}, "empty")}},
        {"-32767-01-02", {row({"2", "3", "4", "5", "6", "7", ""})}}}},
  };
}

// Whole maps are compared, so a leftover week, a lost row or a changed row order fails as well as
// a wrong cell.
TEST(MigratedWeeksTest, PlacesEveryCellByItsDateAndMergesMatchingRows) {
  for (const MigrationCase& c : migration_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(migrated_weeks(c.weeks, c.start), c.expected);
  }
}

// The start day is clamped, not wrapped: 9 modulo 7 would mean Tuesday, but the key is 2026-05-16,
// the Saturday before Monday the 18th.
TEST(MigratedWeeksTest, AStartDayAboveSixCountsAsSaturday) {
  const WeekMap weeks{{"2026-05-18", {row(monday("1"))}}};
  EXPECT_EQ(migrated_weeks(weeks, 9), migrated_weeks(weeks, 6));
  EXPECT_EQ(migrated_weeks(weeks, 6).begin()->first, "2026-05-16");
}

// Addresses are compared to show which row was returned. Days take no part in the match: an empty
// row with notes "b" finds rows[1], ahead of the equally matching rows[2].
TEST(MigratedWeeksTest, UpsertFindsTheFirstMatchOrAppendsAnEmptyRow) {
  std::vector<RowData> rows{row(monday("1"), "a"), row(monday("2"), "b"), row(monday("3"), "b")};
  EXPECT_EQ(&upsert_migrated_row(rows, row({}, "b")), &rows[1]);
  RowData other = row(monday("9"), "b");
  other.project = "support";  // compared case-sensitively
  // Appending can reallocate the vector, so a reference taken before this call must not be used
  // afterwards.
  RowData& fresh = upsert_migrated_row(rows, other);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(&fresh, &rows[3]);
  RowData want = other;
  want.days = {};
  EXPECT_EQ(fresh, want);
}

// Half a minute rounds up, so 0.5m plus 0 is 1m, and 59m plus 1m carries into 1h. Text that can't
// be read counts as zero. The cap is the largest signed 64-bit number of minutes:
// 153722867280912930 * 60 + 7 = 9223372036854775807.
TEST(MigratedWeeksTest, SumsAreWrittenInWholeMinutes) {
  struct Case {
    const char* target;
    const char* source;
    const char* sum;
  } cases[] = {
      {"1h", "30m", "1h 30m"},
      {"1.5", "0.5", "2h"},
      {"45m", "", "45m"},
      {"59m", "1m", "1h"},
      {"0.5m", "0", "1m"},
      {"", " 2h ", "2h"},
      {"x", "1e308", "153722867280912930h 7m"},  // beyond the minutes' range: the largest count
      {"1e308", "1e308", "153722867280912930h 7m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " + " + c.source);
    std::string target = c.target;
    add_migrated_cell(target, c.source);
    EXPECT_EQ(target, c.sum);
  }
}

// Every non-blank cell of the heavy store keeps its date and its hours when the weeks move to
// another first day and back.
TEST(MigratedWeeksTest, TheHeavyStoreKeepsItsHoursOnEveryDateThroughARoundTrip) {
  // Adding up by client and date makes the result independent of how cells are spread over rows,
  // so merged rows compare equal to separate ones. Each key must parse as a date, since the result
  // is dereferenced unchecked.
  const auto hours_by_date = [](const WeekMap& weeks) {
    std::map<std::string, double> out;  // client id and date
    for (const auto& [key, rows] : weeks) {
      const core::Date week = *core::parse_date(key);
      for (const RowData& r : rows)
        for (std::size_t i = 0; i < 7; ++i)
          if (!r.days[i].empty())
            out[r.clientId + " " + core::format_date(*core::add_days(week, static_cast<std::int64_t>(i)))] +=
                parse_hours(r.days[i]);
    }
    return out;
  };
  bench::HeavyStoreShape shape;
  shape.years = 2;
  shape.clients = 6;
  const StoreData heavy = bench::make_heavy_store(shape);
  const auto before = hours_by_date(heavy.weeks);
  const WeekMap sunday = migrated_weeks(heavy.weeks, 0);
  for (const auto& [key, rows] : sunday) EXPECT_EQ(core::weekday(*core::parse_date(key)), 0u) << key;
  const WeekMap back = migrated_weeks(sunday, 1);
  const auto after = hours_by_date(back);
  ASSERT_EQ(after.size(), before.size());
  // Merged cells are rounded to whole minutes, which moves a sum by up to half a minute, or 1/120
  // hour. Equal sizes plus a hit for each old entry mean that no date was added or lost; at()
  // throws on a missing one.
  for (const auto& [where, h] : before) EXPECT_NEAR(after.at(where), h, 1.0 / 120) << where;
  EXPECT_EQ(migrated_weeks(heavy.weeks, 0), sunday);  // the same weeks give the same result
}

// Each test gets its own fixture object, and env is constructed before the test body calls load().
class MigrateWeekStartTest : public testing::Test {
 protected:
  TempEnv env;
  fs::path file() const { return env.data_home() / "vellamorth" / "vellamorth_data.json"; }
};

// There is no separate save() here: the second load sees the moved weeks only if the migration
// wrote them. The cells fall on the 18th and the 24th, so two Sunday weeks come back.
TEST_F(MigrateWeekStartTest, SavesTheMovedWeeks) {
  DataStore store = DataStore::load();
  store.data.weeks = {{"2026-05-18", {row({"1", "", "", "", "", "", "2"})}}};
  ASSERT_TRUE(store.migrate_week_start(0));
  const DataStore loaded = DataStore::load();
  EXPECT_EQ(loaded.data.weeks, migrated_weeks({{"2026-05-18", {row({"1", "", "", "", "", "", "2"})}}}, 0));
  for (const auto& [key, rows] : loaded.data.weeks) EXPECT_EQ(core::weekday(*core::parse_date(key)), 0u) << key;
}

// The first save puts a good file in place, so the test can tell an untouched file from one cut
// short or replaced by the failed write.
TEST_F(MigrateWeekStartTest, AFailedSaveKeepsTheOldWeeksInMemory) {
  DataStore store = DataStore::load();
  store.data.weeks = {{"2026-05-18", {row({"1", "", "", "", "", "", "2"})}}};
  ASSERT_TRUE(store.save());
  const std::string before = *core::read_file(file());
  const StoreData data_before = store.data;
  Status s;
  {
    // Even an empty store's text is longer than 16 bytes, so the write has to fail. The status is
    // declared outside the block to outlive the limit.
    test::FileSizeLimit full(16);
    s = store.migrate_week_start(0);
  }
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "File too large (os error 27)");
  EXPECT_EQ(store.data, data_before);
  EXPECT_EQ(*core::read_file(file()), before);
}

}  // namespace
}  // namespace vellamorth::retainer
