#pragma once
// Unicode text operations that do not depend on the process locale (GTK sets it; our texts must
// not change with it). Case mapping is ICU's full mapping in the root locale.
#include <cstddef>
#include <string>
#include <string_view>

namespace vellamorth::core {

// Removes leading and trailing code points with the Unicode White_Space property. Bytes that are
// not well-formed UTF-8 are not white space and stay as they are.
std::string trim(std::string_view s);

// True when `s` is empty after trim.
bool is_blank(std::string_view s);

// Full Unicode case mapping in the root locale ("ß" upper-cases to "SS", "i" to "I" under any
// process locale). Ill-formed UTF-8 bytes are copied unchanged.
std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);

// Number of code points; each ill-formed UTF-8 sequence counts as one.
std::size_t code_point_count(std::string_view s);

// The first `n` code points of `s` (all of it when it has fewer), counted as code_point_count
// does; never cuts a well-formed sequence apart.
std::string take_code_points(std::string_view s, std::size_t n);

}  // namespace vellamorth::core
