#pragma once
// Day cells read as hours, and the bounds of a month: what the weeks, the burn figures, the
// invoices, the week-start migration and the documents all read the stored rows with.
#include <optional>
#include <string_view>

#include "core/dates.hpp"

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

}  // namespace vellamorth::retainer
