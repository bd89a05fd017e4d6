#include "core/json_fast.hpp"

namespace vellamorth::json::fast {

namespace {

// Whether a number's text is an integer (digits with an optional minus sign).
bool integer_text(std::string_view raw) {
  std::size_t i = !raw.empty() && raw.front() == '-' ? 1 : 0;
  if (i == raw.size()) return false;
  for (; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') break;  // the token may end in blanks
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

bool number(od::value& v, double& out) {
  // The kind of number is only looked at, so that each kind is read by its own parse: simdjson's
  // get_number gives 0 for a decimal number of more than 19 digits, where get_double is right.
  od::number_type type;
  if (v.get_number_type().get(type) == simdjson::SUCCESS) {
    switch (type) {
      case od::number_type::floating_point_number:
        return v.get_double().get(out) == simdjson::SUCCESS && std::isfinite(out);
      case od::number_type::signed_integer: {
        std::int64_t i = 0;
        if (v.get_int64().get(i) != simdjson::SUCCESS) break;
        out = static_cast<double>(i);  // "-0" is the integer 0
        return true;
      }
      case od::number_type::unsigned_integer: {
        std::uint64_t u = 0;
        if (v.get_uint64().get(u) != simdjson::SUCCESS) break;
        out = static_cast<double>(u);
        return true;
      }
    }
  }
  // An integer beyond 64 bits: the text reader reads it as a decimal number, to the nearest double.
  if (!integer_text(v.raw_json_token())) return false;
  if (v.get_double().get(out) != simdjson::SUCCESS) return false;
  return std::isfinite(out);
}

bool integer(od::value& v, std::int64_t& i, std::uint64_t& u, bool& negative) {
  od::number n;
  if (v.get_number().get(n) != simdjson::SUCCESS) return false;
  switch (n.get_number_type()) {
    case od::number_type::signed_integer:
      i = n.get_int64();
      negative = i < 0;
      u = negative ? 0 : static_cast<std::uint64_t>(i);
      return true;
    case od::number_type::unsigned_integer:
      u = n.get_uint64();
      negative = false;
      return true;
    default:
      return false;  // a decimal number is no integer to the text reader either
  }
}

bool skip(od::value& v, int depth) {
  od::json_type type;
  if (v.type().get(type) != simdjson::SUCCESS) return false;
  switch (type) {
    case od::json_type::array: {
      if (depth + 1 > detail::max_depth) return false;
      od::array a;
      if (v.get_array().get(a) != simdjson::SUCCESS) return false;
      for (auto element : a) {
        od::value e;
        if (!element_of(element, e) || !skip(e, depth + 1)) return false;
      }
      return true;
    }
    case od::json_type::object: {
      if (depth + 1 > detail::max_depth) return false;
      od::object o;
      if (v.get_object().get(o) != simdjson::SUCCESS) return false;
      for (auto member : o) {
        od::field f;
        std::string_view key;
        if (std::move(member).get(f) != simdjson::SUCCESS || f.unescaped_key().get(key) != simdjson::SUCCESS)
          return false;
        if (!skip(f.value(), depth + 1)) return false;
      }
      return true;
    }
    case od::json_type::number: {
      double d = 0;
      return number(v, d);
    }
    case od::json_type::string: {
      std::string_view s;
      return v.get_string().get(s) == simdjson::SUCCESS;
    }
    case od::json_type::boolean: {
      bool b = false;
      return v.get_bool().get(b) == simdjson::SUCCESS;
    }
    case od::json_type::null: {
      bool is_null = false;
      return v.is_null().get(is_null) == simdjson::SUCCESS && is_null;
    }
  }
  return false;
}

bool run(std::string_view text, std::size_t capacity, bool (*decode)(od::document&, void*), void* out) {
  const std::string_view body = skip_byte_order_mark(text);
  const std::size_t skipped = text.size() - body.size();
  simdjson::padded_string copy;
  simdjson::padded_string_view input;
  if (capacity >= text.size() + kFastPadding) {
    input = simdjson::padded_string_view(body.data(), body.size(), capacity - skipped);
  } else {
    copy = simdjson::padded_string(body);
    input = copy;
  }
  od::parser parser;
  od::document doc;
  if (parser.iterate(input).get(doc) != simdjson::SUCCESS) return false;
  // Text after the value: one pass over the structure (without reading anything) shows where
  // the value ends; the next token, if any, stands there.
  std::string_view whole;
  if (doc.raw_json().get(whole) != simdjson::SUCCESS) return false;
  const char* const end = input.data() + input.size();
  if (whole.data() + whole.size() < end) return false;
  doc.rewind();
  return decode(doc, out);
}

}  // namespace vellamorth::json::fast
