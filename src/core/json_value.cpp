#include "core/json_value.hpp"

#include <string>

#include "core/json.hpp"

namespace vellamorth::json {

Result<nlohmann::json> parse_value(std::string_view text) {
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
