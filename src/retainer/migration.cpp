// The week-start migration.
#include "retainer/migration.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "core/dates.hpp"
#include "core/text.hpp"
#include "retainer/data_store.hpp"
#include "retainer/hours.hpp"

namespace vellamorth::retainer {
namespace {

// A sum at or below the machine epsilon of a double counts as no time at all.
constexpr double kNoHours = 2.220446049250313e-16;

// Hours as whole minutes, halves away from zero, held to the range of a signed 64-bit integer;
// not-a-number gives 0.
std::int64_t whole_minutes(double hours) {
  const double m = std::round(hours * 60);
  if (std::isnan(m)) return 0;
  // 2^63 is exactly representable; every double below it converts without overflow.
  constexpr double kLimit = 9223372036854775808.0;
  if (m >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (m < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(m);
}

std::string minutes_text(std::int64_t m) {
  if (m < 60) return fmt::format("{}m", m);
  if (m % 60 == 0) return fmt::format("{}h", m / 60);
  return fmt::format("{}h {}m", m / 60, m % 60);
}

bool same_line(const RowData& a, const RowData& b) {
  return a.clientId == b.clientId && a.clientName == b.clientName && a.project == b.project && a.notes == b.notes;
}

// Where the cells of one old week go: for each cell its new week (one of at most three lists:
// the new week that starts on or before the key date, the one after it, and the old key itself
// for what cannot be placed) and its cell there. Lists are made only when something goes in.
class WeekPlacement {
 public:
  WeekPlacement(WeekMap& out, const std::string& key, core::Date date, unsigned start) : out_(out) {
    const unsigned offset = (core::weekday(date) + 7 - start) % 7;
    keys_[kKept] = key;
    const auto first = core::add_days(date, -static_cast<std::int64_t>(offset));
    const auto next = core::add_days(date, 7 - static_cast<std::int64_t>(offset));
    if (first) keys_[kFirst] = core::format_date(*first);
    if (next) keys_[kNext] = core::format_date(*next);
    for (std::size_t i = 0; i < 7; ++i) {
      // The cell's date must exist as well as the week that holds it.
      const bool in_range = core::add_days(date, static_cast<std::int64_t>(i)).has_value();
      const std::size_t slot = offset + i < 7 ? kFirst : kNext;
      if (in_range && keys_[slot]) {
        cells_[i] = {slot, (offset + i) % 7};
      } else {
        cells_[i] = {kKept, i};
      }
    }
    // A row without hours goes to the new week of the key date itself.
    empty_row_slot_ = keys_[kFirst] ? kFirst : kKept;
  }

  struct Cell {
    std::size_t slot;
    std::size_t index;
  };
  const Cell& cell(std::size_t i) const { return cells_[i]; }
  std::size_t empty_row_slot() const { return empty_row_slot_; }
  static constexpr std::size_t kSlots = 3;

  std::vector<RowData>& list(std::size_t slot) {
    if (lists_[slot] == nullptr) lists_[slot] = &out_[*keys_[slot]];
    return *lists_[slot];
  }

 private:
  static constexpr std::size_t kFirst = 0;
  static constexpr std::size_t kNext = 1;
  static constexpr std::size_t kKept = 2;

  WeekMap& out_;
  std::array<std::optional<std::string>, kSlots> keys_;
  std::array<std::vector<RowData>*, kSlots> lists_{};  // the map's nodes stay where they are
  std::array<Cell, 7> cells_{};
  std::size_t empty_row_slot_ = kKept;
};

}  // namespace

RowData& upsert_migrated_row(std::vector<RowData>& rows, const RowData& source) {
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const RowData& r) { return same_line(r, source); });
  if (it != rows.end()) return *it;
  RowData& fresh = rows.emplace_back();
  fresh.clientId = source.clientId;
  fresh.clientName = source.clientName;
  fresh.project = source.project;
  fresh.notes = source.notes;
  return fresh;
}

void add_migrated_cell(std::string& target, std::string_view source) {
  if (core::is_blank(target)) {
    target = core::trim(source);
    return;
  }
  const double sum = parse_hours(target) + parse_hours(source);
  if (sum <= kNoHours) {
    target.clear();
    return;
  }
  target = minutes_text(whole_minutes(sum));
}

WeekMap migrated_weeks(const WeekMap& weeks, unsigned week_start_day) {
  const unsigned start = std::min(week_start_day, 6U);
  WeekMap out;
  for (const auto& [key, rows] : weeks) {
    const auto date = core::parse_date(key);
    if (!date) {
      // No dates to place its cells by: the week stays as it is.
      out.insert_or_assign(key, rows);
      continue;
    }
    WeekPlacement place(out, key, *date, start);
    for (const RowData& row : rows) {
      // The row found or appended in each list, by position: appending to one list never moves
      // the rows of another, but may move those of its own.
      constexpr std::size_t kNone = static_cast<std::size_t>(-1);
      std::array<std::size_t, WeekPlacement::kSlots> target{kNone, kNone, kNone};
      bool has_hours = false;
      for (std::size_t i = 0; i < 7; ++i) {
        if (core::is_blank(row.days[i])) continue;
        has_hours = true;
        const auto& cell = place.cell(i);
        std::vector<RowData>& list = place.list(cell.slot);
        if (target[cell.slot] == kNone) {
          target[cell.slot] = static_cast<std::size_t>(&upsert_migrated_row(list, row) - list.data());
        }
        add_migrated_cell(list[target[cell.slot]].days[cell.index], row.days[i]);
      }
      if (!has_hours) (void)upsert_migrated_row(place.list(place.empty_row_slot()), row);
    }
  }
  return out;
}

Status MigrationOperations::migrate_week_start(unsigned week_start_day) {
  WeekMap next = migrated_weeks(store_of(*this).data.weeks, week_start_day);
  return store_of(*this).exchange_and_save([&](StoreData& data) { data.weeks.swap(next); });
}

}  // namespace vellamorth::retainer
