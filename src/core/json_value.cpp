#include "core/json_value.hpp"

#include <algorithm>
#include <cstddef>
#include <string>

#include "core/json.hpp"

namespace vellamorth::json {

namespace {

// The deepest nesting of arrays and objects in the text, counted outside strings as the parser
// counts it. For a text that is not JSON it is at least as deep as the parser gets before it
// stops.
std::size_t nesting(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

Result<nlohmann::json> parse_value(std::string_view text) {
  // A text within the limit is parsed without watching its depth, the quicker way.
  if (nesting(text) <= static_cast<std::size_t>(detail::max_depth)) {
    nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return make_error(std::string(kNotJson));
    return value;
  }
  // The parser itself keeps no call per level; the limit keeps the deep parts out of the value,
  // whose copies and walks would recurse.
  bool too_deep = false;
  const nlohmann::json::parser_callback_t limit = [&too_deep](int depth, nlohmann::json::parse_event_t event,
                                                              nlohmann::json&) {
    const bool opens =
        event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start;
    if (opens && depth >= detail::max_depth) {
      too_deep = true;
      return false;
    }
    return !too_deep;
  };
  nlohmann::json value = nlohmann::json::parse(text, limit, /*allow_exceptions=*/false);
  if (too_deep) return make_error(std::string(kTooDeep));
  if (value.is_discarded()) return make_error(std::string(kNotJson));
  return value;
}

}  // namespace vellamorth::json
