#pragma once
// The program's own version history, newest first. It is part of the program: never read from or
// written to a file, and the same for as long as the program runs.
#include <string>
#include <tuple>
#include <vector>

#include "core/json.hpp"

namespace vellamorth::app {

struct ChangelogEntry {
  std::string version;  // major.minor.patch
  std::string date;     // YYYY-MM-DD
  std::string summary;  // one sentence

  bool operator==(const ChangelogEntry&) const = default;
};

// The five releases, newest first (two may share a date; the order is the one of the history).
std::vector<ChangelogEntry> get_changelog();

}  // namespace vellamorth::app

namespace vellamorth::json {

template <>
struct Record<app::ChangelogEntry> {
  using C = app::ChangelogEntry;
  static constexpr std::string_view name = "ChangelogEntry";
  static constexpr auto fields =
      std::make_tuple(field("version", &C::version), field("date", &C::date), field("summary", &C::summary));
};

}  // namespace vellamorth::json
