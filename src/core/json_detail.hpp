#pragma once
// The machinery of the JSON record layer (core/json.hpp): the events of the token stream, the
// frames of the containers being read, one codec per member type, and the writer's inline parts.
// Included by core/json.hpp; nothing outside the layer names what is here.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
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

#include "core/result.hpp"

namespace vellamorth::json {

inline void Writer::finish() {
  if (sink_) {
    if (len_ > 0) sink_(view());
    len_ = 0;
    return;
  }
  out_.resize(len_);
}

inline void Writer::put(char c) {
  if (len_ == out_.size()) grow(1);
  out_[len_++] = c;
}

inline void Writer::put(std::string_view s) {
  char* w = room(s.size());
  for (char c : s) *w++ = c;  // mostly a few bytes: a plain loop beats a call to memcpy
  len_ += s.size();
}

inline char* Writer::room(std::size_t n) {
  if (out_.size() - len_ < n) grow(n);
  return out_.data() + len_;
}

inline void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (counts_.empty()) return;
  if (counts_.back()++ > 0) put(',');
  if (style_ == Style::Pretty) newline_and_indent(counts_.size());
}

inline void Writer::newline_and_indent(std::size_t depth) {
  const std::size_t n = depth * 2;
  char* w = room(n + 1);
  *w++ = '\n';
  for (std::size_t i = 0; i < n; ++i) *w++ = ' ';
  len_ += n + 1;
}

inline void Writer::plain_key(std::string_view k) {
  before_value();
  char* const start = room(k.size() + 4);
  char* w = start;
  *w++ = '"';
  for (char c : k) *w++ = c;
  *w++ = '"';
  *w++ = ':';
  if (style_ == Style::Pretty) *w++ = ' ';
  len_ += static_cast<std::size_t>(w - start);
  after_key_ = true;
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
  static void write(Writer& w, const std::string& v) { w.string(v); }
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
    w.begin_array();
    for (const auto& e : v) Codec<T>::write(w, e);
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
  static void write(Writer& w, const T& rec) {
    w.begin_object();
    std::apply(
        [&](const auto&... f) {
          ((w.plain_key(f.key), Codec<typename std::decay_t<decltype(f)>::Member>::write(w, rec.*(f.member))), ...);
        },
        Record<T>::fields);
    w.end_object();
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
