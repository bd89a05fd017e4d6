#pragma once
// Outside JSON read as a plain value (requests of the page and of the command-line tool), with
// the nesting depth of the record readers, so that no input can exhaust the stack.
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/result.hpp"

namespace vellamorth::json {

inline constexpr std::string_view kNotJson = "not JSON";
inline constexpr std::string_view kTooDeep = "recursion limit exceeded";

// The one JSON value of `text` (white space around it allowed). Fails with kNotJson for
// anything else, and with kTooDeep when arrays and objects nest deeper than the record readers'
// limit (detail::max_depth).
Result<nlohmann::json> parse_value(std::string_view text);

}  // namespace vellamorth::json
