#pragma once
// The machinery of the JSON record layer (core/json.hpp): the events of the token stream, the
// frames of the containers being read, one codec per member type, and the writer's inline parts.
// Included by core/json.hpp; nothing outside the layer names what is here.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/result.hpp"

namespace vellamorth::json {

namespace detail {

// Copies `n` bytes with a few moves of fixed size that may overlap each other, never touching a
// byte outside the `n` of either side: the texts written are mostly a few bytes long, where a
// call to memcpy costs more than the copy.
[[gnu::always_inline]] inline void copy_short(char* dst, const char* src, std::size_t n) {
  if (n >= 16) {
    if (n > 32) {
      std::memcpy(dst, src, n);
      return;
    }
    std::memcpy(dst, src, 16);
    std::memcpy(dst + n - 16, src + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(dst, src, 8);
    std::memcpy(dst + n - 8, src + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(dst, src, 4);
    std::memcpy(dst + n - 4, src + n - 4, 4);
  } else if (n > 0) {
    dst[0] = src[0];
    dst[n / 2] = src[n / 2];
    dst[n - 1] = src[n - 1];
  }
}

// Whether any of the sixteen bytes `lo` and `hi` hold is below 0x20, a quotation mark or a
// backslash: one comparison of sixteen bytes where the processor has them, else the usual
// word-at-a-time tests for a small or a zero byte.
[[gnu::always_inline]] inline bool pair_needs_escape(std::uint64_t lo, std::uint64_t hi) {
#if defined(__SSE2__)
  const __m128i v = _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v);
  const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
  return _mm_movemask_epi8(_mm_or_si128(control, _mm_or_si128(quote, backslash))) != 0;
#else
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  const auto hits = [](std::uint64_t x) {
    const auto zero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    return ((x - ones * 0x20) & ~x & highs) | zero(x ^ (ones * '"')) | zero(x ^ (ones * '\\'));
  };
  return (hits(lo) | hits(hi)) != 0;
#endif
}

// Whether any byte of the text needs escaping in a JSON string. Sixteen bytes at a time, the
// last block of a text overlapping the one before it; a shorter text is gathered into one block
// from overlapping parts and filled up with letters, so that nothing past its end is read.
[[gnu::always_inline]] inline bool needs_escape(const char* p, std::size_t n) {
  const auto load8 = [](const char* at) {
    std::uint64_t x = 0;
    std::memcpy(&x, at, 8);
    return x;
  };
  const auto load4 = [](const char* at) {
    std::uint32_t x = 0;
    std::memcpy(&x, at, 4);
    return std::uint64_t{x};
  };
  constexpr std::uint64_t letters = 0x6161616161616161ull;
  if (n >= 16) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16)
      if (pair_needs_escape(load8(p + i), load8(p + i + 8))) return true;
    return i != n && pair_needs_escape(load8(p + n - 16), load8(p + n - 8));
  }
  if (n >= 8) return pair_needs_escape(load8(p), load8(p + n - 8));
  if (n >= 4) return pair_needs_escape(load4(p) | (load4(p + n - 4) << 32), letters);
  if (n == 0) return false;
  const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
  return pair_needs_escape(byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16) | (letters << 24), letters);
}

// A line break with the indentation of `kMaxIndentDepth` levels after a comma: the separators of
// the indented text are the tail of this ("\n" and the spaces) or all of it.
inline constexpr std::size_t kMaxIndentDepth = 64;
inline constexpr auto kCommaBreak = [] {
  std::array<char, 2 + 2 * kMaxIndentDepth> a{};
  a[0] = ',';
  a[1] = '\n';
  for (std::size_t i = 2; i < a.size(); ++i) a[i] = ' ';
  return a;
}();

// What stands before the value of each member of a record: the comma after the member before it
// (from the second member on), the line break and indentation of the indented text, and the
// quoted key with its colon; made at compile time from the record's keys, for the compact text
// (depth 0) and for the indented text at each depth up to kPrefixDepths.
struct KeyPrefix {
  std::array<char, 64> text{};
  std::size_t size = 0;  // 0: too long for `text`, so the key is written on its own
};

template <std::size_t N>
constexpr std::array<std::array<KeyPrefix, N>, kPrefixDepths + 1> make_key_prefixes(
    const std::array<std::string_view, N>& keys) {
  std::array<std::array<KeyPrefix, N>, kPrefixDepths + 1> out{};
  for (std::size_t depth = 0; depth <= kPrefixDepths; ++depth) {
    for (std::size_t i = 0; i < N; ++i) {
      const std::string_view key = keys[i];
      const std::size_t indent = depth > 0 ? 1 + 2 * depth : 0;
      if ((i > 0 ? 1 : 0) + indent + key.size() + 4 > KeyPrefix{}.text.size()) continue;
      KeyPrefix& p = out[depth][i];
      std::size_t n = 0;
      if (i > 0) p.text[n++] = ',';
      if (depth > 0) {
        p.text[n++] = '\n';
        for (std::size_t j = 0; j < 2 * depth; ++j) p.text[n++] = ' ';
      }
      p.text[n++] = '"';
      for (char c : key) p.text[n++] = c;
      p.text[n++] = '"';
      p.text[n++] = ':';
      if (depth > 0) p.text[n++] = ' ';
      p.size = n;
    }
  }
  return out;
}

}  // namespace detail

inline void Writer::finish() {
  if (sink_) {
    if (pos_ != out_.data()) sink_(view());
    set_cursor(0);
    return;
  }
  out_.resize(length());
  set_cursor(out_.size());
}

inline char* Writer::room(std::size_t n) {
  if (static_cast<std::size_t>(end_ - pos_) < n + kSlack) grow(n + kSlack);
  return pos_;
}

inline void Writer::put(char c) {
  *room(1) = c;
  ++pos_;
}

inline void Writer::put(std::string_view s) {
  detail::copy_short(room(s.size()), s.data(), s.size());
  pos_ += s.size();
}

inline void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ == 0) return;
  const bool first = first_;
  first_ = false;
  if (style_ == Style::Pretty) {
    separator(first, depth_);
  } else if (!first) {
    put(',');
  }
}

inline void Writer::separator(bool first, std::size_t depth) {
  // ",\n" and the spaces, or without the comma. Up to 32 bytes are copied whole: the room
  // beyond the text is the writer's own, and what lands past the separator is written over next.
  const char* from = detail::kCommaBreak.data() + (first ? 1 : 0);
  const std::size_t n = depth * 2 + (first ? 1 : 2);
  if (n <= 32) {
    std::memcpy(room(32), from, 32);
  } else if (depth <= detail::kMaxIndentDepth) {
    detail::copy_short(room(n), from, n);
  } else {
    return deep_separator(first, depth);
  }
  pos_ += n;
}

template <std::size_t N>
const detail::KeyPrefix* Writer::key_prefixes(
    const std::array<std::array<detail::KeyPrefix, N>, detail::kPrefixDepths + 1>& table) const {
  if (style_ == Style::Compact) return table[0].data();
  return depth_ <= detail::kPrefixDepths ? table[depth_].data() : nullptr;
}

inline void Writer::prefixed_key(const detail::KeyPrefix& prefix) {
  std::memcpy(room(prefix.text.size()), prefix.text.data(), prefix.text.size());
  pos_ += prefix.size;
  first_ = false;
  after_key_ = true;
}

[[gnu::always_inline]] inline void Writer::plain_key(std::string_view k) {
  before_value();
  char* w = room(k.size() + 4);
  *w++ = '"';
  detail::copy_short(w, k.data(), k.size());
  w += k.size();
  *w++ = '"';
  *w++ = ':';
  if (style_ == Style::Pretty) *w++ = ' ';
  pos_ = w;
  after_key_ = true;
}

[[gnu::always_inline]] inline void Writer::escaped(std::string_view s) {
  if (detail::needs_escape(s.data(), s.size())) return escaped_slow(s);
  char* const w = room(s.size() + 2);
  w[0] = '"';
  detail::copy_short(w + 1, s.data(), s.size());
  w[s.size() + 1] = '"';
  pos_ = w + s.size() + 2;
}

[[gnu::always_inline]] inline void Writer::string(std::string_view s) {
  before_value();
  escaped(s);
}

namespace detail {

// ---------------------------------------------------------------------------------------------
// Reading: events, frames and the decoding context

enum class Mode { Text, Value };

// One event of the JSON token stream, as both the text reader and the value walker produce it.
struct Event {
  enum Kind { Null, Bool, Int, Uint, Float, String, BeginObject, Key, EndObject, BeginArray, EndArray };
  Kind kind = Null;
  bool b = false;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double d = 0;
  std::string* s = nullptr;  // String and Key; the receiver may move from it
  std::size_t size = npos;   // BeginArray in value mode: the number of elements
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  bool starts_value() const { return kind != Key && kind != EndObject && kind != EndArray; }
};

struct Context {
  Mode mode = Mode::Text;
  std::string error;  // the message without position
};

class Frame;

// What a frame or a codec answers to one event.
struct Step {
  enum Kind { Continue, Done, Fail, Push };
  Kind kind = Continue;
  std::unique_ptr<Frame> child;  // Push: the new top frame (it has consumed the event)

  static Step cont() { return Step{Continue, nullptr}; }
  static Step done() { return Step{Done, nullptr}; }
  static Step push(std::unique_ptr<Frame> f) { return Step{Push, std::move(f)}; }
};

Step fail(Context& ctx, std::string message);

// A container being read. It receives the events inside it; its last event (the closing bracket)
// answers Done.
class Frame {
 public:
  virtual ~Frame() = default;
  virtual Step on_event(Context& ctx, const Event& ev) = 0;
};

// Texts of the reader's errors.
std::string describe_unexpected(const Event& ev);
Step invalid_type(Context& ctx, const Event& ev, std::string_view expected);
Step invalid_value(Context& ctx, const Event& ev, std::string_view expected);
Step invalid_length(Context& ctx, std::size_t length, std::string_view expected);
Step duplicate_field(Context& ctx, std::string_view key);

// A value that is skipped whole (a key the record does not have).
Step skip_value(Context& ctx, const Event& ev);

// ---------------------------------------------------------------------------------------------
// Codecs: how each member type starts reading from its first event and how it is written.

template <class T>
struct Codec;

template <>
struct Codec<std::string> {
  static constexpr std::string_view expecting = "a string";
  static Step start(Context& ctx, std::string& out, const Event& ev) {
    if (ev.kind != Event::String) return invalid_type(ctx, ev, expecting);
    out = std::move(*ev.s);
    return Step::done();
  }
  [[gnu::always_inline]] static void write(Writer& w, const std::string& v) { w.string(v); }
};

template <>
struct Codec<bool> {
  static constexpr std::string_view expecting = "a boolean";
  static Step start(Context& ctx, bool& out, const Event& ev) {
    if (ev.kind != Event::Bool) return invalid_type(ctx, ev, expecting);
    out = ev.b;
    return Step::done();
  }
  static void write(Writer& w, bool v) { w.boolean(v); }
};

template <>
struct Codec<double> {
  static constexpr std::string_view expecting = "f64";
  static Step start(Context& ctx, double& out, const Event& ev) {
    switch (ev.kind) {
      case Event::Int:
        out = static_cast<double>(ev.i);
        return Step::done();
      case Event::Uint:
        out = static_cast<double>(ev.u);
        return Step::done();
      case Event::Float:
        out = ev.d;
        return Step::done();
      default:
        return invalid_type(ctx, ev, expecting);
    }
  }
  static void write(Writer& w, double v) { w.f64(v); }
};

template <class I>
constexpr std::string_view integer_name() {
  constexpr bool s = std::is_signed_v<I>;
  switch (sizeof(I)) {
    case 1:
      return s ? "i8" : "u8";
    case 2:
      return s ? "i16" : "u16";
    case 4:
      return s ? "i32" : "u32";
    default:
      return s ? "i64" : "u64";
  }
}

template <class I>
requires std::integral<I> &&(!std::same_as<I, bool>)struct Codec<I> {
  static constexpr std::string_view expecting = integer_name<I>();
  static Step start(Context& ctx, I& out, const Event& ev) {
    if (ev.kind == Event::Int) {
      if (ev.i < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
          (ev.i >= 0 && static_cast<std::uint64_t>(ev.i) > static_cast<std::uint64_t>(std::numeric_limits<I>::max())))
        return invalid_value(ctx, ev, expecting);
      out = static_cast<I>(ev.i);
      return Step::done();
    }
    if (ev.kind == Event::Uint) {
      if (ev.u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return invalid_value(ctx, ev, expecting);
      out = static_cast<I>(ev.u);
      return Step::done();
    }
    return invalid_type(ctx, ev, expecting);
  }
  static void write(Writer& w, I v) {
    if constexpr (std::is_signed_v<I>)
      w.i64(v);
    else
      w.u64(v);
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static constexpr std::string_view expecting = Codec<T>::expecting;
  static Step start(Context& ctx, std::optional<T>& out, const Event& ev) {
    if (ev.kind == Event::Null) {
      out.reset();
      return Step::done();
    }
    out.emplace();
    return Codec<T>::start(ctx, *out, ev);
  }
  static void write(Writer& w, const std::optional<T>& v) {
    if (v)
      Codec<T>::write(w, *v);
    else
      w.null();
  }
};

// Lists: any number of elements.
template <class T>
class ListFrame final : public Frame {
 public:
  explicit ListFrame(std::vector<T>& out) : out_(out) {}
  Step on_event(Context& ctx, const Event& ev) override {
    if (ev.kind == Event::EndArray) return Step::done();
    out_.emplace_back();
    return Codec<T>::start(ctx, out_.back(), ev);
  }

 private:
  std::vector<T>& out_;
};

template <class T>
struct Codec<std::vector<T>> {
  static constexpr std::string_view expecting = "a sequence";
  static Step start(Context& ctx, std::vector<T>& out, const Event& ev) {
    if (ev.kind != Event::BeginArray) return invalid_type(ctx, ev, expecting);
    out.clear();
    if (ev.size != Event::npos) out.reserve(ev.size);
    return Step::push(std::make_unique<ListFrame<T>>(out));
  }
  static void write(Writer& w, const std::vector<T>& v) {
    const bool runs = w.runs_here();
    w.begin_array();
    if (runs) {
      w.write_in_runs(v.size(), [&v](Writer& u, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) Codec<T>::write(u, v[i]);
      });
    } else {
      for (const auto& e : v) Codec<T>::write(w, e);
    }
    w.end_array();
  }
};

// Fixed-length arrays: exactly N elements.
template <std::size_t N>
constexpr std::string_view array_expecting() {
  static_assert(N < 10, "only single-digit lengths have a text here");
  constexpr std::string_view texts[] = {"an array of length 0", "an array of length 1", "an array of length 2",
                                        "an array of length 3", "an array of length 4", "an array of length 5",
                                        "an array of length 6", "an array of length 7", "an array of length 8",
                                        "an array of length 9"};
  return texts[N];
}

Step too_many_elements(Context& ctx, std::size_t known_size);

template <class T, std::size_t N>
class FixedArrayFrame final : public Frame {
 public:
  FixedArrayFrame(std::array<T, N>& out, std::size_t size) : out_(out), size_(size) {}
  Step on_event(Context& ctx, const Event& ev) override {
    if (ev.kind == Event::EndArray) {
      if (n_ < N) return invalid_length(ctx, n_, array_expecting<N>());
      return Step::done();
    }
    if (n_ == N) return too_many_elements(ctx, size_);
    return Codec<T>::start(ctx, out_[n_++], ev);
  }

 private:
  std::array<T, N>& out_;
  std::size_t size_;
  std::size_t n_ = 0;
};

template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static constexpr std::string_view expecting = array_expecting<N>();
  static Step start(Context& ctx, std::array<T, N>& out, const Event& ev) {
    if (ev.kind != Event::BeginArray) return invalid_type(ctx, ev, expecting);
    return Step::push(std::make_unique<FixedArrayFrame<T, N>>(out, ev.size));
  }
  static void write(Writer& w, const std::array<T, N>& v) {
    w.begin_array();
    for (const auto& e : v) Codec<T>::write(w, e);
    w.end_array();
  }
};

// Maps from text keys; a key given twice keeps the later value.
template <class V>
class MapFrame final : public Frame {
 public:
  explicit MapFrame(std::map<std::string, V>& out) : out_(out) {}
  Step on_event(Context& ctx, const Event& ev) override {
    if (ev.kind == Event::EndObject) return Step::done();
    if (ev.kind == Event::Key) {
      slot_ = &out_[std::move(*ev.s)];
      *slot_ = V{};
      return Step::cont();
    }
    return Codec<V>::start(ctx, *slot_, ev);
  }

 private:
  std::map<std::string, V>& out_;
  V* slot_ = nullptr;
};

template <class V>
struct Codec<std::map<std::string, V>> {
  static constexpr std::string_view expecting = "a map";
  static Step start(Context& ctx, std::map<std::string, V>& out, const Event& ev) {
    if (ev.kind != Event::BeginObject) return invalid_type(ctx, ev, expecting);
    out.clear();
    return Step::push(std::make_unique<MapFrame<V>>(out));
  }
  static void write(Writer& w, const std::map<std::string, V>& m) {
    if (w.runs_here()) {
      std::vector<typename std::map<std::string, V>::const_iterator> at;
      at.reserve(m.size());
      for (auto it = m.begin(); it != m.end(); ++it) at.push_back(it);
      w.begin_object();
      w.write_in_runs(m.size(), [&at](Writer& u, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
          u.key(at[i]->first);
          Codec<V>::write(u, at[i]->second);
        }
      });
      w.end_object();
      return;
    }
    w.begin_object();
    for (const auto& [k, v] : m) {
      w.key(k);
      Codec<V>::write(w, v);
    }
    w.end_object();
  }
};

// Records.
template <class T>
struct RecordInfo {
  static constexpr auto& fields = Record<T>::fields;
  static constexpr std::size_t count = std::tuple_size_v<std::decay_t<decltype(Record<T>::fields)>>;
  using StartFn = Step (*)(Context&, T&, const Event&);

  template <std::size_t I>
  static Step start_field(Context& ctx, T& rec, const Event& ev) {
    const auto& f = std::get<I>(fields);
    using M = typename std::decay_t<decltype(f)>::Member;
    return Codec<M>::start(ctx, rec.*(f.member), ev);
  }
  template <std::size_t... I>
  static constexpr std::array<StartFn, count> make_starts(std::index_sequence<I...>) {
    return {&start_field<I>...};
  }
  static constexpr std::array<StartFn, count> starts = make_starts(std::make_index_sequence<count>{});

  template <std::size_t... I>
  static constexpr std::array<std::string_view, count> make_keys(std::index_sequence<I...>) {
    return {std::get<I>(fields).key...};
  }
  static constexpr std::array<std::string_view, count> keys = make_keys(std::make_index_sequence<count>{});

  static std::size_t find(std::string_view key) {
    for (std::size_t i = 0; i < count; ++i)
      if (keys[i] == key) return i;
    return count;
  }

  static std::string expecting() { return std::string("struct ") + std::string(Record<T>::name); }
};

template <class T>
class RecordObjectFrame final : public Frame {
  using Info = RecordInfo<T>;

 public:
  explicit RecordObjectFrame(T& out) : out_(out) {}
  Step on_event(Context& ctx, const Event& ev) override {
    if (ev.kind == Event::EndObject) return Step::done();
    if (ev.kind == Event::Key) {
      current_ = Info::find(*ev.s);
      if (current_ < Info::count) {
        if (seen_[current_]) return duplicate_field(ctx, Info::keys[current_]);
        seen_[current_] = true;
      }
      return Step::cont();
    }
    if (current_ == Info::count) return skip_value(ctx, ev);
    return Info::starts[current_](ctx, out_, ev);
  }

 private:
  T& out_;
  std::size_t current_ = Info::count;
  std::array<bool, Info::count> seen_{};
};

template <class T>
class RecordArrayFrame final : public Frame {
  using Info = RecordInfo<T>;

 public:
  RecordArrayFrame(T& out, std::size_t size) : out_(out), size_(size) {}
  Step on_event(Context& ctx, const Event& ev) override {
    if (ev.kind == Event::EndArray) return Step::done();
    if (n_ == Info::count) return too_many_elements(ctx, size_);
    return Info::starts[n_++](ctx, out_, ev);
  }

 private:
  T& out_;
  std::size_t size_;
  std::size_t n_ = 0;
};

template <Described T>
struct Codec<T> {
  static Step start(Context& ctx, T& out, const Event& ev) {
    out = T{};
    if (ev.kind == Event::BeginObject) return Step::push(std::make_unique<RecordObjectFrame<T>>(out));
    if (ev.kind == Event::BeginArray && !objects_only<T>()) {
      return Step::push(std::make_unique<RecordArrayFrame<T>>(out, ev.size));
    }
    return invalid_type(ctx, ev, RecordInfo<T>::expecting());
  }
  static constexpr auto prefixes = make_key_prefixes(RecordInfo<T>::keys);
  static void write(Writer& w, const T& rec) {
    w.begin_object();
    const KeyPrefix* const p = w.key_prefixes(prefixes);
    write_fields(w, rec, p, std::make_index_sequence<RecordInfo<T>::count>{});
    w.end_object();
  }
  template <std::size_t... I>
  static void write_fields(Writer& w, const T& rec, const KeyPrefix* p, std::index_sequence<I...>) {
    (write_field<I>(w, rec, p), ...);
  }
  template <std::size_t I>
  static void write_field(Writer& w, const T& rec, const KeyPrefix* p) {
    const auto& f = std::get<I>(Record<T>::fields);
    using M = typename std::decay_t<decltype(f)>::Member;
    if (p != nullptr && p[I].size > 0) {
      w.prefixed_key(p[I]);
    } else {
      w.plain_key(f.key);
    }
    Codec<M>::write(w, rec.*(f.member));
  }
};

// ---------------------------------------------------------------------------------------------
// The readers' entry

// The deepest nesting of arrays and objects any reader accepts.
inline constexpr int max_depth = 128;

using StartRoot = Step (*)(Context&, void* target, const Event&);

// Run the text reader or the value walker over one value; the typed work happens in `start`.
Status read_text(std::string_view text, void* target, StartRoot start);
Status read_value(const nlohmann::json& value, void* target, StartRoot start);

template <class T>
Step start_root(Context& ctx, void* target, const Event& ev) {
  return Codec<T>::start(ctx, *static_cast<T*>(target), ev);
}

}  // namespace detail
}  // namespace vellamorth::json
