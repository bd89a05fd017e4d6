// Burn and pace summaries.
#include "retainer/burn.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/clock.hpp"
#include "retainer/data_store.hpp"
#include "retainer/hours.hpp"
#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

using namespace std::chrono;

// Checks the monthly burn figures that `burn_summaries` works out from the clients and the hours
// in their week rows. Small builders make UTC times, clients and rows, and the fixture holds the
// clock in a month the tests do not ask about, since a reference in the current month is measured
// at today's date instead. The first tests compare with figures worked out by hand for dates, cell
// texts, pace and status. The last ones aim at finding a month's weeks: random keys are checked
// against a scan of every stored week, then the ends of the calendar are tried.
core::TimePoint utc(int y, unsigned m, unsigned d, int hour = 12) {
  return sys_days{year{y} / month{m} / day{d}} + hours{hour};
}

// Name and project are derived from the id, so a test can tell whose texts a summary carries. The
// client is active because inactive ones get no summary.
Client client(const std::string& id, double retainer, double rollover = 0, double warning = 80, double rate = 100) {
  Client c;
  c.id = id;
  c.name = "Name of " + id;
  c.project = "Project of " + id;
  c.retainerHours = retainer;
  c.rolloverHours = rollover;
  c.warningPercent = warning;
  c.hourlyRate = rate;
  c.active = true;
  return c;
}

// Cell i stands for the day i days after the week's key. The client name stays unset, so the row
// can be matched by its id alone.
RowData row(std::string id, std::array<std::string, 7> days) {
  RowData r;
  r.clientId = std::move(id);
  r.days = std::move(days);
  return r;
}

class BurnTest : public testing::Test {
 protected:
  TempEnv env;
  core::ScopedClock clock{utc(2030, 6, 15)};  // outside every month the tests measure, unless set
  DataStore store;
};

TEST_F(BurnTest, ATextThatIsNotADateGivesNoSummaries) {
  // With an active client in the store, an empty result can only come from the reference text.
  store.data.clients = {client("a", 10)};
  for (const char* ref : {"2024-02-30", "", "2024-02", "feb"}) EXPECT_TRUE(store.burn_summaries(ref).empty()) << ref;
}

TEST_F(BurnTest, TheCurrentMonthIsMeasuredAtTodaysUtcDate) {
  store.data.clients = {client("a", 10)};
  clock.set(utc(2024, 2, 20, 23));  // late in the evening: still the 20th in UTC, whatever TZ says
  // Kiritimati is 14 hours ahead of UTC, so the local date there is already the 21st. Measured by
  // that, 8 days would remain instead of 9.
  env.set("TZ", "Pacific/Kiritimati");
  auto s = store.burn_summaries("2024-02-10");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].periodStart, "2024-02-01");
  EXPECT_EQ(s[0].periodEnd, "2024-02-29");
  // 29 - 20 = 9, counted from the clock; the reference, the 10th, would give 19.
  EXPECT_EQ(s[0].daysRemaining, 9);
  EXPECT_EQ(s[0].expectedBurnPercent, 20.0 / 29.0 * 100);
}

TEST_F(BurnTest, AnotherMonthIsMeasuredAtTheReferenceDate) {
  store.data.clients = {client("a", 10)};
  auto s = store.burn_summaries("2023-11-05");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].daysRemaining, 25);
  // The reference day itself counts as passed: 5 of 30 days, with 25 left. So the 1st gives 1/30
  // and not 0, and the 30th a full 100.
  EXPECT_EQ(s[0].expectedBurnPercent, 5.0 / 30.0 * 100);
  EXPECT_EQ(store.burn_summaries("2023-11-30")[0].daysRemaining, 0);
  EXPECT_EQ(store.burn_summaries("2023-11-30")[0].expectedBurnPercent, 100);
  EXPECT_EQ(store.burn_summaries("2023-11-01")[0].expectedBurnPercent, 1.0 / 30.0 * 100);
}

TEST_F(BurnTest, AWeekThatStraddlesTwoMonthsAddsToEachItsOwnDays) {
  store.data.clients = {client("a", 100)};
  // Powers of two, so a sum shows which days went into it: 7 can only be 1 + 2 + 4, and 120 only 8
  // + 16 + 32 + 64.
  store.data.weeks["2024-01-29"] = {row("a", {"1", "2", "4", "8", "16", "32", "64"})};
  // Hours later than the reference date count as well: the 15th sees those of the 29th to the
  // 31st.
  EXPECT_EQ(store.burn_summaries("2024-01-15")[0].usedHours, 7);    // 29, 30, 31 January
  EXPECT_EQ(store.burn_summaries("2024-02-15")[0].usedHours, 120);  // 1 to 4 February
  // A week that ends on the first of the month, and one that starts on its last day.
  store.data.weeks["2024-02-29"] = {row("a", {"1000", "", "", "", "", "", ""})};
  store.data.weeks["2024-01-26"] = {row("a", {"", "", "", "", "", "", "10000"})};
  // 120 as before, 1000 from 29 February, and 10000 from 1 February, six days after the key
  // 2024-01-26. Neither new key is a Monday and the weeks overlap, yet each is read from its own
  // first day.
  EXPECT_EQ(store.burn_summaries("2024-02-15")[0].usedHours, 11120);
}

TEST_F(BurnTest, CellsAreReadAsHoursAndRowsMatchedByIdAlone) {
  Client inactive = client("off", 10);
  inactive.active = false;
  store.data.clients = {client("a", 10), inactive, client("b", 10)};
  RowData by_name = row("", {"5", "", "", "", "", "", ""});
  by_name.clientName = "Name of a";
  // The three readable cells are 1.5 hours each, 4.5 together; `abc`, `inf` and empty cells add
  // nothing. Nor do the row that has only the client's name and the row for `A`: the id must match
  // exactly.
  store.data.weeks["2024-03-04"] = {row("a", {"1.5", "90m", "1h 30m", "abc", "inf", "", ""}), by_name,
                                    row("off", {"9", "", "", "", "", "", ""}), row("A", {"9", "", "", "", "", "", ""})};
  store.data.weeks["not a date"] = {row("a", {"9", "9", "9", "9", "9", "9", "9"})};
  auto s = store.burn_summaries("2024-03-10");
  ASSERT_EQ(s.size(), 2u);  // inactive clients get none
  EXPECT_EQ(s[0].clientId, "a");
  EXPECT_EQ(s[0].usedHours, 4.5);
  EXPECT_EQ(s[1].clientId, "b");
  EXPECT_EQ(s[1].usedHours, 0);
  EXPECT_EQ(s[1].remainingHours, 10);
  EXPECT_EQ(s[1].burnPercent, 0);
}

TEST_F(BurnTest, FiguresPaceAndStatusAtTheirBoundaries) {
  // The reference 2023-11-15 gives expected = 15/30*100 = 50 exactly.
  struct Case {
    const char* what;
    Client c;
    // Goes into the cell of 13 November 2023, so it counts in full for the month measured.
    const char* hours;  // in the month
    // Remaining hours stop at 0, where overage begins: 12 used of 8 + 2 leave 0 and give 2 over,
    // which at a rate of 150 cost 300.
    double used, remaining, overage, amount, burn, delta;
    // Up to 10 points either side of the expected burn is on track: 60 - 50 = 10 still is, 62.5 -
    // 50 = 12.5 is ahead. With no hours included burn is 0 and the delta -50, but 3 used hours
    // still make it ahead.
    const char* pace;
    // Only more hours than are included give `over`; 10 of 10 is `atRisk`. Reaching the warning is
    // enough for `atRisk`: 62.5 at a warning of 62.5, or 0 at a warning of 0.
    const char* status;
  } cases[] = {
      {"on pace", client("a", 10), "5", 5, 5, 0, 0, 50, 0, "onTrack", "healthy"},
      {"delta exactly +10", client("a", 10), "6", 6, 4, 0, 0, 60, 10, "onTrack", "healthy"},
      {"delta exactly -10", client("a", 10), "4", 4, 6, 0, 0, 40, -10, "onTrack", "healthy"},
      {"just above +10", client("a", 10), "6.25", 6.25, 3.75, 0, 0, 62.5, 12.5, "ahead", "healthy"},
      {"just below -10", client("a", 10), "3.75", 3.75, 6.25, 0, 0, 37.5, -12.5, "behind", "healthy"},
      {"at the warning", client("a", 10, 0, 62.5), "6.25", 6.25, 3.75, 0, 0, 62.5, 12.5, "ahead", "atRisk"},
      {"used equals included", client("a", 8, 2), "10", 10, 0, 0, 0, 100, 50, "ahead", "atRisk"},
      {"over", client("a", 8, 2, 80, 150), "12", 12, 0, 2, 300, 120, 70, "ahead", "over"},
      {"over by half an hour", client("a", 1, 0, 80, 10), "1.5", 1.5, 0, 0.5, 5, 150, 100, "ahead", "over"},
      {"included 0 with hours", client("a", 0, 0, 80, 20), "3", 3, 0, 3, 60, 0, -50, "ahead", "over"},
      {"included 0 without hours", client("a", 0), "", 0, 0, 0, 0, 0, -50, "behind", "healthy"},
      {"warning 0 from the file", client("a", 10, 0, 0), "", 0, 10, 0, 0, 0, -50, "behind", "atRisk"},
      {"negative hours", client("a", 10), "-2", -2, 12, 0, 0, -20, -70, "behind", "healthy"},
  };
  for (const auto& c : cases) {
    store.data.clients = {c.c};
    store.data.weeks.clear();
    store.data.weeks["2023-11-13"] = {row("a", {c.hours, "", "", "", "", "", ""})};
    auto s = store.burn_summaries("2023-11-15");
    ASSERT_EQ(s.size(), 1u) << c.what;
    EXPECT_EQ(s[0].includedHours, c.c.retainerHours + c.c.rolloverHours) << c.what;
    EXPECT_EQ(s[0].usedHours, c.used) << c.what;
    EXPECT_EQ(s[0].remainingHours, c.remaining) << c.what;
    EXPECT_EQ(s[0].overageHours, c.overage) << c.what;
    EXPECT_EQ(s[0].overageAmount, c.amount) << c.what;
    EXPECT_EQ(s[0].burnPercent, c.burn) << c.what;
    EXPECT_EQ(s[0].expectedBurnPercent, 50) << c.what;
    EXPECT_EQ(s[0].paceDeltaPercent, c.delta) << c.what;
    EXPECT_EQ(s[0].paceStatus, c.pace) << c.what;
    EXPECT_EQ(s[0].status, c.status) << c.what;
  }
}

TEST_F(BurnTest, SummariesFollowTheClientListAndCopyItsTexts) {
  store.data.clients = {client("z", 1), client("a", 1), client("z", 2)};  // a repeated id counts twice
  store.data.weeks["2023-11-13"] = {row("z", {"1", "", "", "", "", "", ""})};
  auto s = store.burn_summaries("2023-11-15");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].clientId, "z");
  EXPECT_EQ(s[0].clientName, "Name of z");
  EXPECT_EQ(s[0].project, "Project of z");
  EXPECT_EQ(s[1].clientId, "a");
  EXPECT_EQ(s[0].usedHours, 1);
  // Both clients with the id `z` get the whole hour; it is not split between them.
  EXPECT_EQ(s[2].usedHours, 1);
  EXPECT_EQ(s[2].includedHours, 2);
}

TEST_F(BurnTest, TheReplyHasTheSixteenKeysInOrder) {
  store.data.clients = {client("a", 10)};
  store.data.weeks["2023-11-13"] = {row("a", {"2.5", "", "", "", "", "", ""})};
  // Hours and percentages keep a decimal part even when whole, as in 10.0, while `daysRemaining`
  // is written as an integer.
  EXPECT_EQ(json::to_compact(store.burn_summaries("2023-11-15")),
            "[{\"clientId\":\"a\",\"clientName\":\"Name of a\",\"project\":\"Project of a\","
            "\"periodStart\":\"2023-11-01\",\"periodEnd\":\"2023-11-30\",\"daysRemaining\":15,"
            "\"includedHours\":10.0,\"usedHours\":2.5,\"remainingHours\":7.5,\"overageHours\":0.0,"
            "\"overageAmount\":0.0,\"burnPercent\":25.0,\"expectedBurnPercent\":50.0,"
            "\"paceDeltaPercent\":-25.0,\"paceStatus\":\"behind\",\"status\":\"healthy\"}]");
}

// ---------------------------------------------------------------------------------------------
// The week lookup must find exactly the weeks a scan of every stored week finds, whatever the
// keys look like.

double used_by_full_scan(const StoreData& data, const std::string& id, core::Date first, core::Date last) {
  double used = 0;
  for (const auto& [key, rows] : data.weeks) {
    const auto week = core::parse_date(key);
    if (!week) continue;
    for (const RowData& r : rows) {
      if (r.clientId != id) continue;
      for (int i = 0; i < 7; ++i) {
        const auto d = core::add_days(*week, i);
        // Both bounds belong to the month. Cells are added one at a time, since a sum of doubles
        // depends on its order and the caller compares exactly.
        if (d && first <= *d && *d <= last) used += parse_hours(r.days[static_cast<std::size_t>(i)]);
      }
    }
  }
  return used;
}

TEST_F(BurnTest, UsedHoursEqualAFullScanForKeysOfEveryForm) {
  // The fixed seed repeats the same keys on each run, so a failure can be reproduced.
  std::mt19937 rng(12345);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  store.data.clients = {client("a", 40), client("b", 40), client("c", 40)};
  const char* values[] = {"0.1", "0.2", "0.3", "1.7", "90m", "1h 15m", "", "x", "3"};
  for (int n = 0; n < 3000; ++n) {
    // About one year in six comes from 0 to 120; the others crowd into 2020 to 2026, so the months
    // asked for below have weeks to find.
    const int y = pick(0, 5) == 0 ? pick(0, 120) : pick(2020, 2026);
    const unsigned m = static_cast<unsigned>(pick(1, 12));
    // Up to 31 in any month, so some keys, such as 30 February, are no dates.
    const unsigned d = static_cast<unsigned>(pick(1, 31));
    std::string key;
    // Five forms take one draw in eight each, the usual one the other three. The same day can thus
    // be stored under several keys, such as 2024-2-5 and 2024-02-05.
    switch (pick(0, 7)) {
      case 0:
        key = fmt::format("{}-{}-{}", y, m, d);
        break;
      case 1:
        key = fmt::format("+{:06}-{:02}-{:02}", y, m, d);
        break;
      case 2:
        key = fmt::format("{:03}-{:02}-{}", y, m, d);
        break;
      case 3:
        key = fmt::format("-{:04}-{:02}-{:02}", y, m, d);
        break;
      case 4:
        key = fmt::format("{:04}-{:02}-{:02}x", y, m, d);
        break;  // not a date
      default:
        key = fmt::format("{:04}-{:02}-{:02}", y, m, d);
        break;
    }
    // A key drawn again keeps its rows and gets more.
    auto& rows = store.data.weeks[key];
    for (int r = pick(1, 3); r > 0; --r) {
      RowData row;
      // One of a to d; no client has the id `d`, so its rows must not be counted for anyone.
      row.clientId = std::string(1, static_cast<char>('a' + pick(0, 3)));
      // Values such as 0.1 and 1.7 have no exact binary form, so adding them in another order can
      // change the last bits.
      for (auto& cell : row.days) cell = values[pick(0, 8)];
      rows.push_back(row);
    }
  }
  for (const char* ref : {"2024-02-10", "2024-01-03", "2023-12-31", "2026-03-01", "0024-01-05", "0001-01-01",
                          "0100-12-01", "2021-7-4", "-0003-03-03"}) {
    const auto bounds = month_bounds(ref);
    ASSERT_TRUE(bounds);
    const auto s = store.burn_summaries(ref);
    ASSERT_EQ(s.size(), 3u);
    for (const auto& summary : s) {
      // Bit for bit: the same cells added in the same order.
      EXPECT_EQ(summary.usedHours, used_by_full_scan(store.data, summary.clientId, bounds->first, bounds->last))
          << ref << " " << summary.clientId;
    }
  }
}

TEST_F(BurnTest, WeeksAtTheEndsOfTheRangeOfDates) {
  store.data.clients = {client("a", 10)};
  // The week runs from 28 November to 4 December of the last year a calendar date can have: three
  // of its days are in November.
  store.data.weeks["+32767-11-28"] = {row("a", {"1", "1", "1", "1", "1", "1", "1"})};
  // All seven days are in January of the first possible year. A week starting up to six days
  // before that month could not be formed, and the lookup must cope with that.
  store.data.weeks["-32767-01-01"] = {row("a", {"1", "1", "1", "1", "1", "1", "1"})};
  ASSERT_EQ(store.burn_summaries("+32767-11-01").size(), 1u);
  EXPECT_EQ(store.burn_summaries("+32767-11-01")[0].usedHours, 3);
  EXPECT_EQ(store.burn_summaries("-32767-01-20")[0].usedHours, 7);
  // The calendar's last December has no month bounds: the next month's first day cannot be formed.
  EXPECT_TRUE(store.burn_summaries("+32767-12-01").empty());
}

}  // namespace
}  // namespace vellamorth::retainer
