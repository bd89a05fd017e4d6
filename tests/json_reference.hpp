#pragma once
// A second writer of JSON text, plain and slow, for the tests of the record writers: it parses a
// written text (keeping its order) and writes the same values again in the forms the files and
// replies use. What the record writers write must be exactly what it writes.
#include <fmt/format.h>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/number.hpp"

namespace vellamorth::test {

inline void reference_string(std::string& out, std::string_view s) {
  out += '"';
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20) {
          out += fmt::format("\\u{:04x}", c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

inline void reference_value(std::string& out, const nlohmann::ordered_json& v, bool pretty, std::size_t depth) {
  const auto line = [&](std::size_t d) {
    if (!pretty) return;
    out += '\n';
    out.append(2 * d, ' ');
  };
  switch (v.type()) {
    case nlohmann::ordered_json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : v.items()) {
        if (!first) out += ',';
        first = false;
        line(depth + 1);
        reference_string(out, key);
        out += pretty ? ": " : ":";
        reference_value(out, member, pretty, depth + 1);
      }
      if (!v.empty()) line(depth);
      out += '}';
      break;
    }
    case nlohmann::ordered_json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : v) {
        if (!first) out += ',';
        first = false;
        line(depth + 1);
        reference_value(out, element, pretty, depth + 1);
      }
      if (!v.empty()) line(depth);
      out += ']';
      break;
    }
    case nlohmann::ordered_json::value_t::string:
      reference_string(out, v.get_ref<const std::string&>());
      break;
    case nlohmann::ordered_json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      break;
    case nlohmann::ordered_json::value_t::number_integer:
      out += fmt::format("{}", v.get<std::int64_t>());
      break;
    case nlohmann::ordered_json::value_t::number_unsigned:
      out += fmt::format("{}", v.get<std::uint64_t>());
      break;
    case nlohmann::ordered_json::value_t::number_float:
      out += core::format_f64(v.get<double>());
      break;
    default:
      out += "null";
  }
}

// The text's values written again by the reference writer: indented (files) or compact (replies).
inline std::string reference_text(std::string_view written, bool pretty) {
  std::string out;
  reference_value(out, nlohmann::ordered_json::parse(written), pretty, 0);
  return out;
}

}  // namespace vellamorth::test
