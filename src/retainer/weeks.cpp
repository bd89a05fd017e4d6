// The store's operations on the rows of a week.
#include "retainer/weeks.hpp"

#include <array>
#include <set>
#include <string>

#include "core/dates.hpp"
#include "core/text.hpp"
#include "retainer/data_store.hpp"

namespace vellamorth::retainer {

std::vector<RowData> get_week(const StoreData& data, std::string_view week_key) {
  const auto it = data.weeks.find(std::string(week_key));
  if (it == data.weeks.end()) return {};
  return it->second;
}

void change::set_week(StoreData& data, std::string_view week_key, std::vector<RowData> rows) {
  std::size_t kept = 0;
  for (RowData& row : rows) {
    // The id counts untrimmed (an id of blanks names a client); the name only when not blank.
    if (row.clientId.empty() && core::is_blank(row.clientName)) continue;
    row.clientName = core::trim(row.clientName);
    row.project = core::trim(row.project);
    row.notes = core::trim(row.notes);
    if (&rows[kept] != &row) rows[kept] = std::move(row);
    ++kept;
  }
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(kept), rows.end());
  data.weeks.insert_or_assign(std::string(week_key), std::move(rows));
}

Result<std::vector<RowData>> change::copy_last_week(StoreData& data, std::string_view week_key) {
  const auto date = core::parse_date(week_key);
  if (!date) return make_error(date.error());
  // A week at the very start of the range of dates has no week before it.
  const auto previous_date = core::add_days(*date, -7);
  if (!previous_date) return make_error(std::string(core::kDateOutOfRange));

  std::vector<RowData> rows = retainer::get_week(data, week_key);
  // A line is the client id, the client name and the project, compared exactly.
  using Line = std::array<std::string_view, 3>;
  std::set<Line> lines;
  for (const RowData& r : rows) lines.insert(Line{r.clientId, r.clientName, r.project});

  std::vector<RowData> added;
  const auto prev = data.weeks.find(core::format_date(*previous_date));
  if (prev != data.weeks.end()) {
    for (const RowData& r : prev->second) {
      // The set is not extended here: a line repeated last week is appended as often.
      if (lines.count(Line{r.clientId, r.clientName, r.project}) != 0) continue;
      RowData fresh;
      fresh.clientId = r.clientId;
      fresh.clientName = r.clientName;
      fresh.project = r.project;
      added.push_back(std::move(fresh));
    }
  }
  lines.clear();  // its views point into `rows`, which grows now
  rows.insert(rows.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));

  set_week(data, week_key, rows);
  return rows;
}

std::vector<RowData> WeekOperations::get_week(std::string_view week_key) const {
  return retainer::get_week(store_of(*this).data, week_key);
}

Status WeekOperations::set_week(std::string_view week_key, std::vector<RowData> rows) {
  return store_of(*this).apply([&](StoreData& data) { change::set_week(data, week_key, std::move(rows)); });
}

Result<std::vector<RowData>> WeekOperations::copy_last_week(std::string_view week_key) {
  return store_of(*this).apply([&](StoreData& data) { return change::copy_last_week(data, week_key); });
}

}  // namespace vellamorth::retainer
