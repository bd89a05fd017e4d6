#pragma once
// The quick reader of large JSON files (the data file, backups): simdjson's On-Demand parser
// decoding straight into the records, driven by the same record descriptions (core/json.hpp) as
// the other readers, without events, frames or a parsed tree in between. Strings without escapes
// are copied from the text as they stand. A long text is read in pieces on several threads (see
// FastOptions).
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
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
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

// How the quick reader shares out a long text: from `split_from` bytes on, the lists and maps of
// the root record are read element by element, on one more thread for every `bytes_per_thread`
// of their text, up to `max_threads` threads and the processors there are.
struct FastOptions {
  std::size_t split_from = std::size_t{1} << 20;
  std::size_t bytes_per_thread = std::size_t{512} << 10;
  unsigned max_threads = 8;
};

// Read in pieces, a text is left behind piece by piece: a reader given a DoneWith hands it parts
// of the text that it will not look at again (from the threads that read them, each part once,
// none overlapping another), so that a caller who owns the text's memory can give it back at
// once. The text must then not be read again, even when the reader does not take it.
using DoneWith = std::function<void(std::string_view)>;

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

// The content of a string token without escapes, as it stands in the text; none for any other
// token. `token` is simdjson's raw token: the string's quotes and the blanks after it. The text
// was checked for UTF-8 and for unescaped control characters before any value is read, so what
// stands between the quotes is the string itself.
inline bool plain_string(std::string_view token, std::string_view& out) {
  std::size_t n = token.size();
  while (n > 0 && is_json_space(token[n - 1])) --n;
  if (n < 2 || token.front() != '"' || token[n - 1] != '"') return false;
  out = token.substr(1, n - 2);
  return std::memchr(out.data(), '\\', out.size()) == nullptr;
}

// The key of an object member. A key without escapes is taken where it stands; only one with
// escapes is unescaped, into the parser's string buffer.
inline bool member_key(od::field& f, std::string_view& key) {
  const char* const start = f.key().raw();
  const char* const value = f.value().raw_json_token().data();  // the key's quote closes before it
  const void* const quote = std::memchr(start, '"', static_cast<std::size_t>(value - start));
  if (quote != nullptr) {
    const auto length = static_cast<std::size_t>(static_cast<const char*>(quote) - start);
    if (std::memchr(start, '\\', length) == nullptr) {
      key = std::string_view(start, length);
      return true;
    }
  }
  return f.unescaped_key().get(key) == simdjson::SUCCESS;
}

inline bool member(simdjson::simdjson_result<od::field> r, od::field& f, std::string_view& key) {
  return std::move(r).get(f) == simdjson::SUCCESS && member_key(f, key);
}

template <>
struct Decode<std::string> {
  static bool read(od::value& v, std::string& out, int) {
    std::string_view s;
    if (plain_string(v.raw_json_token(), s)) {
      // Copied straight from the text; the token is only stepped over.
      od::raw_json_string raw;
      if (v.get_raw_json_string().get(raw) != simdjson::SUCCESS) return false;
    } else if (v.get_string().get(s) != simdjson::SUCCESS) {
      return false;
    }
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

// A long text is read in pieces: the lists and maps that are members of the root record are
// walked for their elements' texts, and once the whole text has been walked, each element is
// parsed on its own, the elements of all of them shared out among several threads. What is read
// is the same either way.
struct PieceJob {
  std::vector<std::string_view> texts;                 // each the whole text of one value
  std::function<bool(od::parser&, std::size_t)> read;  // reads texts[i] where it belongs
  std::function<void()> finish;                        // then, on the calling thread (may be empty)
};

struct Split {
  const char* readable_end = nullptr;  // the end of the text's padding: pieces are read in place
  unsigned threads = 1;                // at most; 1: every piece on the calling thread
  std::size_t bytes_per_thread = 1;
  std::vector<std::unique_ptr<PieceJob>> jobs;
  DoneWith done_with;
};

// The split of the parse running on this thread; none when its containers are read in one go.
inline thread_local Split* current_split = nullptr;

// Whether values of the type are written as a list or an object, the only values read as pieces.
template <class T>
inline constexpr bool kComposite = Described<T>;
template <class T>
inline constexpr bool kComposite<std::vector<T>> = true;
template <class T, std::size_t N>
inline constexpr bool kComposite<std::array<T, N>> = true;
template <class V>
inline constexpr bool kComposite<std::map<std::string, V>> = true;

// The texts of an array's elements in order, `array` being the array's value; false when
// anything but blanks and commas stands between them.
bool element_texts(od::value& array, od::array& a, std::vector<std::string_view>& out);

// The same for an object's members: their keys (copied, as the text and the parser's buffers do
// not outlive the walk) and the texts of their values.
bool member_texts(od::value& object, od::object& o, std::vector<std::string>& keys,
                  std::vector<std::string_view>& values);

// Reads the pieces of every job, in runs of about equal length of text, one run on each of up to
// `split.threads` threads (the calling thread among them), each with a parser of its own; then
// finishes the jobs in order. Each thread hands what it has read to `split.done_with` as it goes.
// False when any read fails; an exception on any thread reaches the caller.
bool read_pieces(Split& split);

// Reads one piece: `text` is the whole text of one value of type T, `depth` the containers open
// around it in the whole text.
template <class T>
bool read_piece(od::parser& parser, std::string_view text, const char* readable_end, T& out, int depth);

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
    if constexpr (kComposite<T>) {
      if (depth == 1 && current_split != nullptr) return read_split(v, a, out, depth);
    }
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

  // The elements are read later, each into its place in `out`, which is made at its final size.
  static bool read_split(od::value& v, od::array& a, std::vector<T>& out, int depth) {
    auto job = std::make_unique<PieceJob>();
    if (!element_texts(v, a, job->texts)) return false;
    out.resize(job->texts.size());
    const char* const end = current_split->readable_end;
    job->read = [&out, texts = job->texts.data(), end, depth](od::parser& parser, std::size_t i) {
      return read_piece(parser, texts[i], end, out[i], depth + 1);
    };
    current_split->jobs.push_back(std::move(job));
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
    if constexpr (kComposite<V>) {
      if (depth == 1 && current_split != nullptr) return read_split(v, o, out, depth);
    }
    for (auto element : o) {
      od::field f;
      std::string_view key;
      if (!fast::member(std::move(element), f, key)) return false;
      // A key given twice keeps the later value.
      V& slot = out[std::string(key)];
      slot = V{};
      if (!Decode<V>::read(f.value(), slot, depth + 1)) return false;
    }
    return true;
  }

  // The values are read later, then put in the map in the order of the text: of a key given
  // twice, the later value stays.
  static bool read_split(od::value& v, od::object& o, std::map<std::string, V>& out, int depth) {
    auto job = std::make_unique<PieceJob>();
    auto keys = std::make_shared<std::vector<std::string>>();
    if (!member_texts(v, o, *keys, job->texts)) return false;
    auto values = std::make_shared<std::vector<V>>(job->texts.size());
    const char* const end = current_split->readable_end;
    job->read = [values, texts = job->texts.data(), end, depth](od::parser& parser, std::size_t i) {
      return read_piece(parser, texts[i], end, (*values)[i], depth + 1);
    };
    job->finish = [&out, keys, values] {
      for (std::size_t i = 0; i < keys->size(); ++i) out[std::move((*keys)[i])] = std::move((*values)[i]);
    };
    current_split->jobs.push_back(std::move(job));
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

  // `out` holds its zero values: it is new, or a member of a record that does.
  static bool read(od::value& v, T& out, int depth) {
    if (depth + 1 > detail::max_depth) return false;
    od::json_type type;
    if (v.type().get(type) != simdjson::SUCCESS) return false;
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
    for (auto element : o) {
      od::field f;
      std::string_view key;
      if (!fast::member(std::move(element), f, key)) return false;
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

template <class T>
bool read_piece(od::parser& parser, std::string_view text, const char* readable_end, T& out, int depth) {
  const simdjson::padded_string_view input(text.data(), text.size(),
                                           static_cast<std::size_t>(readable_end - text.data()));
  od::document doc;
  od::value v;
  if (parser.iterate(input).get(doc) != simdjson::SUCCESS || doc.get_value().get(v) != simdjson::SUCCESS) return false;
  return Decode<T>::read(v, out, depth) && doc.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

// Parses the text with a parser of its own (its buffers go with it) and hands the document to
// `decode`; true when that decodes the value and nothing but white space follows it.
bool run(std::string_view text, std::size_t capacity, const FastOptions& options, const DoneWith& done_with,
         bool (*decode)(od::document&, void*), void* out);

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
std::optional<T> from_text_fast(std::string_view text, std::size_t capacity = 0, const FastOptions& options = {},
                                const DoneWith& done_with = {}) {
  std::optional<T> out(std::in_place);
  if (!fast::run(text, capacity, options, done_with, &fast::decode_root<T>, &*out)) out.reset();
  return out;
}

}  // namespace vellamorth::json
