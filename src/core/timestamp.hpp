#pragma once
// Texts of points in time, in UTC, independent of the process locale and time zone.
#include <chrono>
#include <string>

namespace vellamorth::core {

// RFC 3339 in UTC: "YYYY-MM-DDTHH:MM:SS", then a fraction of 3, 6 or 9 digits (the shortest that
// holds the nanoseconds exactly; none when they are zero), then "+00:00".
// Example: "2025-03-14T09:26:53.500+00:00".
std::string rfc3339_utc(std::chrono::system_clock::time_point t);

// UTC as "%Y%m%d-%H%M%S", e.g. "20261221-203000" (names of backups and set-aside files).
std::string utc_compact(std::chrono::system_clock::time_point t);

}  // namespace vellamorth::core
