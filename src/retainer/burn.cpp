// Burn and pace summaries of the active clients for one month.
#include "retainer/burn.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/clock.hpp"
#include "core/dates.hpp"
#include "retainer/data_store.hpp"
#include "retainer/hours.hpp"

namespace vellamorth::retainer {
namespace {

using core::Date;

// Calls f(week date, rows) for every week whose key reads as a date and whose seven days touch
// [first, last], in the map's order (the order a scan of every week would take, so that sums
// come out bit for bit the same).
//
// Only a few ranges of the sorted map can hold such keys. A key that reads as a date starts
// with its year: "+" or "-" and digits, or one to four digits; a week that touches the month
// starts between first - 6 days and last, so its year is one of at most two years Y. The keys
// of year Y without a sign all start with Y written in 1 to 4 digits (with leading zeros)
// followed by "-", which is one contiguous range of the map per spelling. Canonical keys
// ("2024-01-29") thus cost one range of about 52 keys per year, and keys like "2024-1-29",
// "24-01-29" or "+2024-01-29" are still found.
template <class F>
void for_each_week_touching(const WeekMap& weeks, Date first, Date last, F&& f) {
  std::vector<WeekMap::const_iterator> found;
  // Every key that starts with `prefix`: [prefix, prefix with its last character raised).
  auto take_prefix = [&](std::string prefix) {
    auto it = weeks.lower_bound(prefix);
    prefix.back() = static_cast<char>(prefix.back() + 1);
    const auto end = weeks.lower_bound(prefix);
    for (; it != end; ++it) found.push_back(it);
  };
  take_prefix("+");
  take_prefix("-");
  using namespace std::chrono;
  const Date from = core::add_days(first, -6).value_or(core::kMinDate);
  const int y0 = static_cast<int>(year_month_day{from}.year());
  const int y1 = static_cast<int>(year_month_day{last}.year());
  for (int y = std::max(y0, 0); y <= std::min(y1, 9999); ++y) {
    const std::string digits = fmt::format("{}", y);
    for (std::size_t width = digits.size(); width <= 4; ++width) {
      take_prefix(std::string(width - digits.size(), '0') + digits + "-");
    }
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a->first < b->first; });

  for (const auto& it : found) {
    const auto date = core::parse_date(it->first);
    if (!date) continue;
    if (*date > last || (first - *date).count() > 6) continue;
    f(*date, it->second);
  }
}

}  // namespace

std::vector<BurnSummary> burn_summaries(const StoreData& data, std::string_view reference) {
  const auto ref = core::parse_date(reference);
  if (!ref) return {};
  const auto bounds = month_bounds(*ref);
  if (!bounds) return {};
  const Date first = bounds->first;
  const Date last = bounds->last;

  // The current month is measured at today's UTC date, any other month at the date passed.
  const Date today = core::utc_date(core::now());
  const Date day = (first <= today && today <= last) ? today : *ref;
  const std::int64_t days_remaining = (last - day).count();
  const double elapsed = static_cast<double>((day - first).count() + 1);
  const double length = static_cast<double>((last - first).count() + 1);
  const double expected = (elapsed / length) * 100;

  // Hours of the month per id of an active client; rows of other ids count nowhere.
  std::unordered_map<std::string_view, double> used;
  for (const Client& c : data.clients)
    if (c.active) used.emplace(c.id, 0.0);
  if (used.empty()) return {};

  for_each_week_touching(data.weeks, first, last, [&](Date week, const std::vector<RowData>& rows) {
    // Cell i holds the hours of week + i days; only the cells inside the month count.
    const std::int64_t lo = std::max<std::int64_t>(0, (first - week).count());
    const std::int64_t hi = std::min<std::int64_t>(6, (last - week).count());
    for (const RowData& row : rows) {
      const auto it = used.find(row.clientId);
      if (it == used.end()) continue;
      for (std::int64_t i = lo; i <= hi; ++i) it->second += parse_hours(row.days[static_cast<std::size_t>(i)]);
    }
  });

  const std::string period_start = core::format_date(first);
  const std::string period_end = core::format_date(last);
  std::vector<BurnSummary> out;
  for (const Client& c : data.clients) {
    if (!c.active) continue;
    BurnSummary s;
    s.clientId = c.id;
    s.clientName = c.name;
    s.project = c.project;
    s.periodStart = period_start;
    s.periodEnd = period_end;
    s.daysRemaining = days_remaining;
    const double used_hours = used[c.id];
    const double included = c.retainerHours + c.rolloverHours;
    s.includedHours = included;
    s.usedHours = used_hours;
    const double over = used_hours - included;
    const double left = included - used_hours;
    s.overageHours = over > 0 ? over : 0;
    s.remainingHours = left > 0 ? left : 0;
    s.burnPercent = included > 0 ? (used_hours / included) * 100 : 0;
    s.expectedBurnPercent = expected;
    s.paceDeltaPercent = s.burnPercent - expected;
    s.overageAmount = c.hourlyRate * s.overageHours;
    if (s.overageHours > 0) {
      s.paceStatus = kPaceAhead;
      s.status = kStatusOver;
    } else {
      s.paceStatus = s.paceDeltaPercent > 10 ? kPaceAhead : s.paceDeltaPercent < -10 ? kPaceBehind : kPaceOnTrack;
      s.status = s.burnPercent >= c.warningPercent ? kStatusAtRisk : kStatusHealthy;
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<BurnSummary> BurnOperations::burn_summaries(std::string_view reference) const {
  return retainer::burn_summaries(store_of(*this).data, reference);
}

}  // namespace vellamorth::retainer
