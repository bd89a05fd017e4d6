#pragma once
// The JSON record layer. Each record is described once (its name and, per field, the JSON key and
// the member); every reader and writer is driven by that description:
//
//   from_text<T>(text)    files and backups: exact error texts with " at line L column C",
//                         "duplicate field `k`", "trailing characters", ...
//   from_value<T>(value)  command arguments, already parsed by the shell
//   to_pretty<T>(record)  files: two-space indent, no final line break, non-finite numbers as 0.0
//   to_compact<T>(record) replies: compact, non-finite numbers as null
//   write(writer, record) the same through a Writer, which can hand its text on in pieces and
//                         write the root's long lists and maps in runs on several threads
//
// A record starts from its zero values (empty texts, 0, false, empty lists, null optionals), not
// from its defaults: keys missing from the input keep those. A record is also accepted as a JSON
// array of its values in field order. Keys the record does not have are skipped.
//
// To describe a record:
//
//   template <> struct json::Record<Client> {
//     static constexpr std::string_view name = "Client";
//     static constexpr auto fields = std::make_tuple(json::field("id", &Client::id), ...);
//   };
//
// Supported member types: std::string, double, bool, the integer types, std::optional<T>,
// std::vector<T>, std::array<T, N>, std::map<std::string, T> and described records. The machinery
// (token events, the frames of open containers, one codec per type) is in core/json_detail.hpp.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace vellamorth::json {

namespace detail {
struct KeyPrefix;
inline constexpr std::size_t kPrefixDepths = 8;
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Record descriptions

template <class C, class M>
struct Field {
  std::string_view key;
  M C::*member;
  using Member = M;
};

template <class C, class M>
constexpr Field<C, M> field(std::string_view key, M C::*member) {
  return Field<C, M>{key, member};
}

template <class T>
struct Record;  // specialised for each record type

// A type with a record description.
template <class T>
concept Described = requires {
  { Record<T>::name } -> std::convertible_to<std::string_view>;
  Record<T>::fields;
};

// A description may add `static constexpr bool objects_only = true;`: the record is then read
// from a JSON object only, never from the array of its values (for documents made elsewhere,
// such as the update manifest, where an array is no record).
template <class T>
constexpr bool objects_only() {
  if constexpr (requires { Record<T>::objects_only; }) {
    return Record<T>::objects_only;
  } else {
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Writing

// Appends JSON text to `out`. The text is complete once the writer is destroyed (or finish() is
// called): the writer fills `out` through its own cursor, which keeps large files quick to write.
class Writer {
 public:
  enum class Style { Pretty, Compact };
  Writer(std::string& out, Style style) : out_(out), style_(style) { set_cursor(out.size()); }
  // Streams the text: `buffer` is working space of at least `chunk` bytes; each time it fills,
  // its text is handed to `sink` and the buffer starts over. finish() hands over the rest. The
  // sink may put another buffer of at least `chunk` bytes in the place of `buffer` (to keep the
  // piece it is handed without copying it): the writer goes on in whatever `buffer` then holds.
  using Sink = std::function<void(std::string_view)>;
  Writer(std::string& buffer, Style style, Sink sink, std::size_t chunk = std::size_t{1} << 20)
      : out_(buffer), style_(style), sink_(std::move(sink)) {
    if (out_.size() < chunk) out_.resize(chunk);
    set_cursor(0);
  }
  // Writes a run of the elements (or members) of a container `depth` deep in a text, as the
  // whole text's writer writes them there; `first`: the run begins with the container's first.
  // `out` is working space: the run is written from its start, and once finished, `out` holds
  // the run's text and nothing else.
  Writer(std::string& out, Style style, std::size_t depth, bool first)
      : out_(out), style_(style), depth_(depth), first_(first) {
    set_cursor(0);
  }
  ~Writer() { finish(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view k);
  // A key known to hold no character that needs escaping (the keys of record descriptions).
  void plain_key(std::string_view k);
  void string(std::string_view s);
  void boolean(bool b);
  void null();
  void f64(double d);
  void i64(std::int64_t v);
  void u64(std::uint64_t v);
  // Completes the text (or hands the rest to the sink).
  void finish();

  // Long lists and maps among the members of the root record (the file's) are then written in
  // runs of their elements, on up to `threads` threads beside the one writing, which hands the
  // runs on in order. Set before the root is written.
  void write_runs_on(unsigned threads) { run_threads_ = threads; }
  // For the codecs of lists and maps: whether the container about to begin is written in runs,
  // and the writing of its `n` elements, `write_run(w, from, to)` writing those from `from` to
  // `to` through `w`.
  bool runs_here() const { return run_threads_ > 0 && depth_ == 1; }
  using RunWriter = std::function<void(Writer&, std::size_t, std::size_t)>;
  void write_in_runs(std::size_t n, const RunWriter& write_run);
  std::string_view view() const { return std::string_view(out_.data(), length()); }

  Style style() const { return style_; }

  // The record writers' keys: the prefixes of a record's members (made by make_key_prefixes) for
  // the members of the object just begun, none where its depth has none; then each member's key
  // written from its prefix.
  template <std::size_t N>
  const detail::KeyPrefix* key_prefixes(
      const std::array<std::array<detail::KeyPrefix, N>, detail::kPrefixDepths + 1>& table) const;
  void prefixed_key(const detail::KeyPrefix& prefix);

 private:
  // Room kept beyond what each step asks for, so that short pieces of known texts are copied in
  // whole blocks of a fixed size.
  static constexpr std::size_t kSlack = 64;

  void open(char c);
  void close(char c);
  void before_value();
  // The line break and indentation before a member or element at `depth`, after a comma unless
  // it is the container's first.
  void separator(bool first, std::size_t depth);
  void deep_separator(bool first, std::size_t depth);
  void escaped(std::string_view s);
  void escaped_slow(std::string_view s);
  void put(char c);
  void put(std::string_view s);
  // A text of any length, written already.
  void put_text(std::string_view s);
  // Space for at least n more bytes at the cursor; the caller moves the cursor past what it writes.
  char* room(std::size_t n);
  void grow(std::size_t n);
  std::size_t length() const { return static_cast<std::size_t>(pos_ - out_.data()); }
  void set_cursor(std::size_t length) {
    pos_ = out_.data() + length;
    end_ = out_.data() + out_.size();
  }

  std::string& out_;
  char* pos_ = nullptr;  // the end of the text written so far
  char* end_ = nullptr;  // the end of out_, which may be longer than the text
  Style style_;
  std::size_t depth_ = 0;     // containers open
  bool first_ = true;         // the innermost open container has no member yet
  std::vector<bool> firsts_;  // the same for each container around it, innermost last
  bool after_key_ = false;
  Sink sink_;
  unsigned run_threads_ = 0;
};

namespace detail {
template <class T>
struct Codec;  // how one type is read and written
}  // namespace detail

// Types the readers and the writers know.
template <class T>
concept Readable = std::is_default_constructible_v<T> && requires {
  &detail::Codec<T>::start;
};
template <class T>
concept Writable = requires(Writer& w, const T& v) {
  detail::Codec<T>::write(w, v);
};

// ---------------------------------------------------------------------------------------------
// What callers use

// A value read from JSON text (a file's): errors end with " at line L column C". A UTF-8
// byte-order mark before the value is passed over, as text editors write one.
template <Readable T>
Result<T> from_text(std::string_view text);
// The text without the UTF-8 byte-order mark at its start, if it has one.
std::string_view skip_byte_order_mark(std::string_view text);
// White space as JSON has it between tokens: blank, tab, line feed and carriage return.
constexpr bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// A value read from a parsed JSON value (command arguments); errors carry no position.
template <Readable T>
Result<T> from_value(const nlohmann::json& value);
// The value as indented text (files) or compact text (replies).
template <Writable T>
std::string to_pretty(const T& value);
template <Writable T>
std::string to_compact(const T& value);
// The value written through `w`.
template <Writable T>
void write(Writer& w, const T& value);

}  // namespace vellamorth::json

#include "core/json_detail.hpp"  // IWYU pragma: export

namespace vellamorth::json {

template <Readable T>
Result<T> from_text(std::string_view text) {
  T out{};
  Status s = detail::read_text(text, &out, &detail::start_root<T>);
  if (!s) return make_error(s.error());
  return out;
}

template <Readable T>
Result<T> from_value(const nlohmann::json& value) {
  T out{};
  Status s = detail::read_value(value, &out, &detail::start_root<T>);
  if (!s) return make_error(s.error());
  return out;
}

template <Writable T>
void write(Writer& w, const T& value) {
  detail::Codec<T>::write(w, value);
}

template <Writable T>
std::string to_pretty(const T& value) {
  std::string out;
  {
    Writer w(out, Writer::Style::Pretty);
    detail::Codec<T>::write(w, value);
  }
  return out;
}

template <Writable T>
std::string to_compact(const T& value) {
  std::string out;
  {
    Writer w(out, Writer::Style::Compact);
    detail::Codec<T>::write(w, value);
  }
  return out;
}

}  // namespace vellamorth::json
