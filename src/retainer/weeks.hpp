#pragma once
// The store's operations on the rows of a week (day cells read as hours: hours.hpp).
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "retainer/records.hpp"

namespace vellamorth::retainer {

// Week keys are exact texts, never checked or trimmed.

// A copy of the week's rows (empty when it has none).
std::vector<RowData> get_week(const StoreData& data, std::string_view week_key);

namespace change {
// Keeps the rows that name a client (an id, or a non-blank name), trims their name, project and
// notes, and replaces the week's rows with them.
void set_week(StoreData& data, std::string_view week_key, std::vector<RowData> rows);
// Adds the client and project lines of the week seven days before that the week lacks (notes and
// hours empty), stores the week as set_week does and returns the assembled list.
Result<std::vector<RowData>> copy_last_week(StoreData& data, std::string_view week_key);
}  // namespace change

// The operations of DataStore on weeks: each applies its change and saves.
class WeekOperations {
 public:
  std::vector<RowData> get_week(std::string_view week_key) const;
  Status set_week(std::string_view week_key, std::vector<RowData> rows);
  Result<std::vector<RowData>> copy_last_week(std::string_view week_key);

 protected:
  WeekOperations() = default;
};

}  // namespace vellamorth::retainer
