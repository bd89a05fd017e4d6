#pragma once
// The quick reader of large JSON files (the data file, backups): simdjson's On-Demand parser
// decoding straight into the records, driven by the same record descriptions (core/json.hpp) as
// the other readers, without events, frames or a parsed tree in between.
//
// It decides no error of its own. It answers none for anything it does not take exactly as
// from_text takes it (a duplicate field, a wrong type, a number out of range, nesting deeper than
// the limit, text after the value, ...), and the caller then reads the same text with from_text,
// which gives the error text and its position. Whatever it does answer equals what from_text
// reads from the same text; a differential fuzz target holds the two to that.
//
// Include this only where a file is read: simdjson's header is large.
#include <simdjson.h>

#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json.hpp"

namespace vellamorth::json {

// The bytes a text must have readable past its end for the quick reader to read it in place.
inline constexpr std::size_t kFastPadding = simdjson::SIMDJSON_PADDING;

namespace fast {

namespace od = simdjson::ondemand;

// Reads one value into `out`; false when the quick reader does not take it. `depth` counts the
// containers open around the value.
template <class T>
struct Decode;

// The element of an array, when there is one.
inline bool element_of(const simdjson::simdjson_result<od::value>& r, od::value& out) {
  if (r.error() != simdjson::SUCCESS) return false;
  out = r.value_unsafe();
  return true;
}

// Walks a value that no record member takes, checking it as strictly as the text reader does.
bool skip(od::value& v, int depth);

// The number of a number member, as the text reader has it: integers exactly (also -0, which is
// the integer 0), other numbers to the nearest double. None for anything that is not a number.
bool number(od::value& v, double& out);
bool integer(od::value& v, std::int64_t& i, std::uint64_t& u, bool& negative);

template <>
struct Decode<std::string> {
  static bool read(od::value& v, std::string& out, int) {
    std::string_view s;
    if (v.get_string().get(s) != simdjson::SUCCESS) return false;
    out.assign(s.data(), s.size());
    return true;
  }
};

template <>
struct Decode<bool> {
  static bool read(od::value& v, bool& out, int) { return v.get_bool().get(out) == simdjson::SUCCESS; }
};

template <>
struct Decode<double> {
  static bool read(od::value& v, double& out, int) { return number(v, out); }
};

template <class I>
requires std::integral<I> &&(!std::same_as<I, bool>)struct Decode<I> {
  static bool read(od::value& v, I& out, int) {
    std::int64_t i = 0;
    std::uint64_t u = 0;
    bool negative = false;
    if (!integer(v, i, u, negative)) return false;
    if (negative) {
      if (i < static_cast<std::int64_t>(std::numeric_limits<I>::min())) return false;
      out = static_cast<I>(i);
      return true;
    }
    if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return false;
    out = static_cast<I>(u);
    return true;
  }
};

template <class T>
struct Decode<std::optional<T>> {
  static bool read(od::value& v, std::optional<T>& out, int depth) {
    od::json_type type;
    if (v.type().get(type) != simdjson::SUCCESS) return false;
    if (type == od::json_type::null) {
      bool is_null = false;
      if (v.is_null().get(is_null) != simdjson::SUCCESS || !is_null) return false;
      out.reset();
      return true;
    }
    out.emplace();
    return Decode<T>::read(v, *out, depth);
  }
};

template <class T>
struct Decode<std::vector<T>> {
  static bool read(od::value& v, std::vector<T>& out, int depth) {
    if (depth + 1 > detail::max_depth) return false;
    od::array a;
    if (v.get_array().get(a) != simdjson::SUCCESS) return false;
    out.clear();
    // Counting first costs a pass over the array's structure but no copies of its elements, and
    // the list is made at its final size.
    std::size_t n = 0;
    if (a.count_elements().get(n) != simdjson::SUCCESS) return false;
    out.reserve(n);
    for (auto element : a) {
      od::value e;
      if (!element_of(element, e)) return false;
      if (!Decode<T>::read(e, out.emplace_back(), depth + 1)) return false;
    }
    return true;
  }
};

template <class T, std::size_t N>
struct Decode<std::array<T, N>> {
  static bool read(od::value& v, std::array<T, N>& out, int depth) {
    if (depth + 1 > detail::max_depth) return false;
    od::array a;
    if (v.get_array().get(a) != simdjson::SUCCESS) return false;
    std::size_t n = 0;
    for (auto element : a) {
      od::value e;
      if (n == N || !element_of(element, e)) return false;
      if (!Decode<T>::read(e, out[n++], depth + 1)) return false;
    }
    return n == N;
  }
};

template <class V>
struct Decode<std::map<std::string, V>> {
  static bool read(od::value& v, std::map<std::string, V>& out, int depth) {
    if (depth + 1 > detail::max_depth) return false;
    od::object o;
    if (v.get_object().get(o) != simdjson::SUCCESS) return false;
    out.clear();
    for (auto member : o) {
      od::field f;
      std::string_view key;
      if (std::move(member).get(f) != simdjson::SUCCESS || f.unescaped_key().get(key) != simdjson::SUCCESS)
        return false;
      // A key given twice keeps the later value.
      V& slot = out[std::string(key)];
      slot = V{};
      if (!Decode<V>::read(f.value(), slot, depth + 1)) return false;
    }
    return true;
  }
};

template <Described T>
struct Decode<T> {
  // The description's keys and their lookup are the text reader's.
  using Info = detail::RecordInfo<T>;
  static constexpr std::size_t count = Info::count;
  static constexpr const auto& keys = Info::keys;
  using ReadFn = bool (*)(od::value&, T&, int);

  template <std::size_t I>
  static bool read_field(od::value& v, T& rec, int depth) {
    const auto& f = std::get<I>(Info::fields);
    using M = typename std::decay_t<decltype(f)>::Member;
    return Decode<M>::read(v, rec.*(f.member), depth);
  }
  template <std::size_t... I>
  static constexpr std::array<ReadFn, count> make_reads(std::index_sequence<I...>) {
    return {&read_field<I>...};
  }
  static constexpr std::array<ReadFn, count> reads = make_reads(std::make_index_sequence<count>{});

  static bool read(od::value& v, T& out, int depth) {
    if (depth + 1 > detail::max_depth) return false;
    od::json_type type;
    if (v.type().get(type) != simdjson::SUCCESS) return false;
    out = T{};
    if (type == od::json_type::object) {
      od::object o;
      return v.get_object().get(o) == simdjson::SUCCESS && read_object(o, out, depth);
    }
    if (type == od::json_type::array) {
      od::array a;
      return v.get_array().get(a) == simdjson::SUCCESS && read_array(a, out, depth);
    }
    return false;
  }

  // The record's members by key; `out` starts from its zero values.
  static bool read_object(od::object& o, T& out, int depth) {
    std::array<bool, count> seen{};
    std::size_t next = 0;  // members mostly come in the order of the description
    for (auto member : o) {
      od::field f;
      std::string_view key;
      if (std::move(member).get(f) != simdjson::SUCCESS || f.unescaped_key().get(key) != simdjson::SUCCESS)
        return false;
      const std::size_t i = next < count && keys[next] == key ? next : Info::find(key);
      if (i == count) {
        if (!skip(f.value(), depth + 1)) return false;
        continue;
      }
      if (seen[i]) return false;  // a duplicate field
      seen[i] = true;
      next = i + 1;
      if (!reads[i](f.value(), out, depth + 1)) return false;
    }
    return true;
  }

  // The record's values in the order of its description.
  static bool read_array(od::array& a, T& out, int depth) {
    std::size_t n = 0;
    for (auto element : a) {
      od::value e;
      if (n == count || !element_of(element, e)) return false;
      if (!reads[n++](e, out, depth + 1)) return false;
    }
    return true;
  }
};

// Parses the text with a parser of its own (its buffers go with it) and hands the document to
// `decode` once it is known that nothing but white space follows the value.
bool run(std::string_view text, std::size_t capacity, bool (*decode)(od::document&, void*), void* out);

// A record at the root of the text (the root of a file is always one).
template <class T>
bool decode_root(od::document& doc, void* out) {
  if constexpr (Described<T>) {
    T& rec = *static_cast<T*>(out);
    od::json_type type;
    if (doc.type().get(type) != simdjson::SUCCESS) return false;
    rec = T{};
    if (type == od::json_type::object) {
      od::object o;
      return doc.get_object().get(o) == simdjson::SUCCESS && Decode<T>::read_object(o, rec, 0);
    }
    if (type == od::json_type::array) {
      od::array a;
      return doc.get_array().get(a) == simdjson::SUCCESS && Decode<T>::read_array(a, rec, 0);
    }
    return false;
  } else {
    return false;
  }
}

}  // namespace fast

// The value read quickly from a file's text, or none when the quick reader does not take it (the
// caller then reads the text with from_text). `capacity` is how many bytes are readable from the
// text's start: with kFastPadding past its end the text is read where it is, else it is copied.
// A byte-order mark before the value is passed over, as from_text does.
template <Readable T>
std::optional<T> from_text_fast(std::string_view text, std::size_t capacity = 0) {
  std::optional<T> out(std::in_place);
  if (!fast::run(text, capacity, &fast::decode_root<T>, &*out)) out.reset();
  return out;
}

}  // namespace vellamorth::json
