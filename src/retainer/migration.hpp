#pragma once
// Moving every stored week to weeks that begin on another first day of the week.
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "retainer/records.hpp"

namespace vellamorth::retainer {

// The row of `rows` that belongs with `source`: the first whose client id, client name, project
// and notes all equal the source's exactly, or else a new row with those four texts and seven
// empty cells, appended at the end.
RowData& upsert_migrated_row(std::vector<RowData>& rows, const RowData& source);

// Two cells that land on one date in one row: the target as it becomes. A blank target takes
// the source trimmed, as text; otherwise the hours of both are added and written "{h}h {m}m",
// "{h}h" or "{m}m" in whole minutes, or empty when the sum is not above zero.
void add_migrated_cell(std::string& target, std::string_view source);

// The weeks moved to weeks that begin on `week_start_day` (0 Sunday ... 6 Saturday; a larger
// value counts as 6). Every non-blank cell keeps its date and moves to the week of the new first
// day that holds it, trimmed; rows that match (upsert_migrated_row) become one row per new week,
// and cells that meet on one date are added (add_migrated_cell). A row without hours stays, empty,
// in the new week that holds its old week's key date. The old weeks are visited in key order, so
// the same weeks always give the same result.
//
// Nothing is lost on the way: a week whose key is not a date stays as it is under its key, and a
// cell whose date or new week lies outside the range of dates stays in its old week and cell.
WeekMap migrated_weeks(const WeekMap& weeks, unsigned week_start_day);

// The operation of DataStore: replaces the weeks with migrated_weeks and saves. When the save
// fails, the store keeps the weeks it had, so memory and the data file still agree.
class MigrationOperations {
 public:
  Status migrate_week_start(unsigned week_start_day);

 protected:
  MigrationOperations() = default;
};

}  // namespace vellamorth::retainer
