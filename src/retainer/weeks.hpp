#pragma once
// Day cells read as hours, the bounds of a month, and the store's operations on weeks.
#include <optional>
#include <string_view>
#include <vector>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "retainer/records.hpp"

namespace vellamorth::retainer {

// The hours one day cell stands for. Trimmed and lower-cased (Unicode), then:
//   "Xh Ym" / "Xh" / "hYm"  X + Y/60 (X and Y read alone; a rest not ending in "m" counts 0)
//   "Ym"                    Y/60
//   "X"                     X hours
// Each piece is a plain decimal ("1.5", "-2", ".5", "1e1"); anything else in a piece counts 0.
// A result that is not finite ("inf", "nan", "1e400") counts 0, so that no figure derived from
// hours can be infinite or not a number. Never fails.
double parse_hours(std::string_view cell);

// A whole text read as a plain decimal: an optional sign, then digits with at most one decimal
// point and at least one digit, with an optional exponent; or one of the words inf, infinity and
// nan in any letter case. No blanks, no units. None for anything else.
std::optional<double> parse_plain_decimal(std::string_view text);

struct MonthBounds {
  core::Date first;
  core::Date last;
  bool operator==(const MonthBounds&) const = default;
};

// The first and the last day of the month of a date, or of a "%Y-%m-%d" text; none when the text
// is not such a date or a bound lies outside the range of dates.
std::optional<MonthBounds> month_bounds(core::Date date);
std::optional<MonthBounds> month_bounds(std::string_view date_text);

// ---------------------------------------------------------------------------------------------
// The store's weeks. Keys are exact texts, never checked or trimmed.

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
