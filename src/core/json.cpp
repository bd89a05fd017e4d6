#include "core/json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "core/buffer_pool.hpp"
#include "core/number.hpp"

namespace vellamorth::json {
namespace detail {

// ---------------------------------------------------------------------------------------------
// Error texts

Step fail(Context& ctx, std::string message) {
  ctx.error = std::move(message);
  return Step{Step::Fail, nullptr};
}

namespace {

void append_debug_string(std::string& out, std::string_view s) {
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f)
          out += fmt::format("\\u{{{:x}}}", c);
        else
          out += static_cast<char>(c);
    }
  }
  out += '"';
}

}  // namespace

std::string describe_unexpected(const Event& ev) {
  switch (ev.kind) {
    case Event::Null:
      return "null";
    case Event::Bool:
      return ev.b ? "boolean `true`" : "boolean `false`";
    case Event::Int:
      return fmt::format("integer `{}`", ev.i);
    case Event::Uint:
      return fmt::format("integer `{}`", ev.u);
    case Event::Float:
      return fmt::format("floating point `{}`", core::format_f64(ev.d));
    case Event::String: {
      std::string out = "string ";
      append_debug_string(out, *ev.s);
      return out;
    }
    case Event::BeginArray:
      return "sequence";
    case Event::BeginObject:
      return "map";
    default:
      return "unit";
  }
}

Step invalid_type(Context& ctx, const Event& ev, std::string_view expected) {
  return fail(ctx, fmt::format("invalid type: {}, expected {}", describe_unexpected(ev), expected));
}

Step invalid_value(Context& ctx, const Event& ev, std::string_view expected) {
  return fail(ctx, fmt::format("invalid value: {}, expected {}", describe_unexpected(ev), expected));
}

Step invalid_length(Context& ctx, std::size_t length, std::string_view expected) {
  return fail(ctx, fmt::format("invalid length {}, expected {}", length, expected));
}

Step duplicate_field(Context& ctx, std::string_view key) { return fail(ctx, fmt::format("duplicate field `{}`", key)); }

Step too_many_elements(Context& ctx, std::size_t known_size) {
  // Text is read as it streams: an element past the end is text that should not be there. A parsed
  // value knows its length up front.
  if (ctx.mode == Mode::Text || known_size == Event::npos) return fail(ctx, "trailing characters");
  return invalid_length(ctx, known_size, "fewer elements in array");
}

namespace {

class SkipFrame final : public Frame {
 public:
  Step on_event(Context&, const Event& ev) override {
    if (ev.kind == Event::BeginArray || ev.kind == Event::BeginObject) ++depth_;
    if (ev.kind == Event::EndArray || ev.kind == Event::EndObject) {
      if (depth_ == 0) return Step::done();
      --depth_;
    }
    return Step::cont();
  }

 private:
  int depth_ = 0;
};

}  // namespace

Step skip_value(Context&, const Event& ev) {
  if (ev.kind == Event::BeginArray || ev.kind == Event::BeginObject) return Step::push(std::make_unique<SkipFrame>());
  return Step::done();
}

// ---------------------------------------------------------------------------------------------
// The driver: a stack of open containers fed one event at a time.

namespace {

class Driver {
 public:
  Driver(Mode mode, void* target, StartRoot start) : target_(target), start_(start) { ctx_.mode = mode; }

  // False when the input is rejected; error() tells why.
  bool feed(const Event& ev) {
    const bool opens = ev.kind == Event::BeginArray || ev.kind == Event::BeginObject;
    const bool closes = ev.kind == Event::EndArray || ev.kind == Event::EndObject;
    if (opens && ++depth_ > max_depth) {
      ctx_.error = "recursion limit exceeded";
      return false;
    }
    if (closes) --depth_;
    Step step;
    if (stack_.empty()) {
      if (started_) {
        ctx_.error = "trailing characters";
        return false;
      }
      started_ = true;
      step = start_(ctx_, target_, ev);
    } else {
      step = stack_.back()->on_event(ctx_, ev);
    }
    switch (step.kind) {
      case Step::Fail:
        return false;
      case Step::Push:
        stack_.push_back(std::move(step.child));
        break;
      case Step::Done:
        // A scalar answered by a container's codec completes inside the container; only a closing
        // bracket ends the frame that receives it.
        if (closes && !stack_.empty()) stack_.pop_back();
        break;
      case Step::Continue:
        break;
    }
    return true;
  }

  bool complete() const { return started_ && stack_.empty(); }
  const std::string& error() const { return ctx_.error; }
  void set_error(std::string e) { ctx_.error = std::move(e); }
  Mode mode() const { return ctx_.mode; }
  int depth() const { return depth_; }

 private:
  Context ctx_;
  void* target_;
  StartRoot start_;
  std::vector<std::unique_ptr<Frame>> stack_;
  bool started_ = false;
  int depth_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Text reading: nlohmann's SAX parser tokenizes, an iterator that counts bytes tells where.

struct Cursor {
  const char* pos;
  const char* end;
};

// A forward iterator over the input that advances one shared cursor, so the handler knows how far
// the tokenizer has read when an event arrives.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  CountingIterator() = default;
  CountingIterator(Cursor* c, bool at_end) : c_(c), at_end_(at_end) {}
  // The tokenizer takes a NUL byte for the end of the input; here it is a character like any
  // other that cannot stand outside a string (and inside one it is a control character), so it
  // reaches the tokenizer as another such byte.
  reference operator*() const { return *c_->pos == '\0' ? '\x01' : *c_->pos; }
  CountingIterator& operator++() {
    ++c_->pos;
    return *this;
  }
  CountingIterator operator++(int) {
    auto copy = *this;
    ++c_->pos;
    return copy;
  }
  bool operator==(const CountingIterator& o) const { return done() == o.done(); }
  bool operator!=(const CountingIterator& o) const { return !(*this == o); }

 private:
  bool done() const { return at_end_ || c_->pos == c_->end; }
  Cursor* c_ = nullptr;
  bool at_end_ = false;
};

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

std::string with_position(std::string_view text, std::size_t consumed, const std::string& message) {
  if (consumed > text.size()) consumed = text.size();
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < consumed; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return fmt::format("{} at line {} column {}", message, line, consumed - line_start);
}

class SaxHandler {
 public:
  SaxHandler(Driver& d, std::string_view text, Cursor& cursor) : d_(d), text_(text), cursor_(cursor) {}

  bool null() { return emit(Event{Event::Null}); }
  bool boolean(bool v) {
    Event e{Event::Bool};
    e.b = v;
    return emit(e);
  }
  bool number_integer(std::int64_t v) {
    Event e{Event::Int};
    e.i = v;
    return emit(e, true);
  }
  bool number_unsigned(std::uint64_t v) {
    Event e{Event::Uint};
    e.u = v;
    return emit(e, true);
  }
  bool number_float(double v, const std::string&) {
    if (!std::isfinite(v)) return stop("number out of range", true);
    Event e{Event::Float};
    e.d = v;
    return emit(e, true);
  }
  bool string(std::string& s) {
    Event e{Event::String};
    e.s = &s;
    return emit(e);
  }
  bool binary(nlohmann::json::binary_t&) { return stop("unexpected binary value", false); }
  bool start_object(std::size_t) { return emit(Event{Event::BeginObject}); }
  bool key(std::string& s) {
    Event e{Event::Key};
    e.s = &s;
    return emit(e);
  }
  bool end_object() { return emit(Event{Event::EndObject}); }
  bool start_array(std::size_t) { return emit(Event{Event::BeginArray}); }
  bool end_array() { return emit(Event{Event::EndArray}); }

  bool parse_error(std::size_t byte, const std::string&, const nlohmann::json::exception& ex) {
    if (message_.empty()) {
      consumed_ = std::min(byte, text_.size());
      message_ = syntax_message(byte, ex.what());
    }
    return false;
  }

  const std::string& message() const { return message_; }
  std::size_t consumed() const { return consumed_; }

 private:
  std::size_t here(bool number) const {
    auto n = static_cast<std::size_t>(cursor_.pos - text_.data());
    // The tokenizer reads one character past a number to see where it ends.
    if (number && n > 0 && !is_number_char(text_[n - 1])) --n;
    return n;
  }

  bool emit(const Event& e, bool number = false) {
    expecting_value_ = e.kind == Event::Key;
    if (e.kind == Event::BeginObject) open_.push_back('{');
    if (e.kind == Event::BeginArray) open_.push_back('[');
    if ((e.kind == Event::EndObject || e.kind == Event::EndArray) && !open_.empty()) open_.pop_back();
    if (d_.feed(e)) return true;
    return stop(d_.error(), number);
  }

  bool stop(std::string msg, bool number) {
    message_ = std::move(msg);
    consumed_ = here(number);
    return false;
  }

  // The tokenizer's complaint in the words of this reader. `byte` counts the characters read,
  // the offending one included; past the end it means the input ran out.
  std::string syntax_message(std::size_t byte, std::string_view what) const {
    auto has = [&](std::string_view s) { return what.find(s) != std::string_view::npos; };
    if (has("number overflow")) return "number out of range";
    if (has("missing closing quote")) return "EOF while parsing a string";
    if (byte > text_.size() || has("unexpected end of input")) {
      if (expecting_value_ || open_.empty()) return "EOF while parsing a value";
      return open_.back() == '{' ? "EOF while parsing an object" : "EOF while parsing a list";
    }
    const char bad = byte > 0 ? text_[byte - 1] : '\0';
    if (has("control character")) return "control character (\\u0000-\\u001F) found while parsing a string";
    if (has("ill-formed UTF-8") || has("surrogate") || has("'\\u'")) return "invalid unicode code point";
    if (has("forbidden character after backslash")) return "invalid escape";
    if (has("; expected end of input")) return "trailing characters";
    if ((bad == ']' || bad == '}') && comma_before(byte - 1)) return "trailing comma";
    if (has("invalid number") || (has("invalid literal") && is_number_char(bad))) return "invalid number";
    if (has("; expected string literal")) return "key must be a string";
    if (has("; expected ':'")) return "expected `:`";
    if (has("while parsing array") && has("; expected ']'")) return "expected `,` or `]`";
    if (has("while parsing object") && has("; expected '}'")) return "expected `,` or `}`";
    if (has("invalid literal")) return "expected ident";
    return "expected value";
  }

  // Whether the last character before `at` that is not white space is a comma.
  bool comma_before(std::size_t at) const {
    while (at > 0) {
      char c = text_[--at];
      if (is_json_space(c)) continue;
      return c == ',';
    }
    return false;
  }

  Driver& d_;
  std::string_view text_;
  Cursor& cursor_;
  std::string message_;
  std::size_t consumed_ = 0;
  std::vector<char> open_;        // the open containers, innermost last, for the EOF texts
  bool expecting_value_ = false;  // a key was read and its value has not started
};

// The value walker: a parsed value produces the same events, without positions.
bool walk(Driver& d, const nlohmann::json& v) {
  using nlohmann::json;
  switch (v.type()) {
    case json::value_t::null:
      return d.feed(Event{Event::Null});
    case json::value_t::boolean: {
      Event e{Event::Bool};
      e.b = v.get<bool>();
      return d.feed(e);
    }
    case json::value_t::number_integer: {
      Event e{Event::Int};
      e.i = v.get<std::int64_t>();
      return d.feed(e);
    }
    case json::value_t::number_unsigned: {
      Event e{Event::Uint};
      e.u = v.get<std::uint64_t>();
      return d.feed(e);
    }
    case json::value_t::number_float: {
      Event e{Event::Float};
      e.d = v.get<double>();
      return d.feed(e);
    }
    case json::value_t::string: {
      std::string s = v.get<std::string>();
      Event e{Event::String};
      e.s = &s;
      return d.feed(e);
    }
    case json::value_t::array: {
      Event e{Event::BeginArray};
      e.size = v.size();
      if (!d.feed(e)) return false;
      for (const auto& el : v)
        if (!walk(d, el)) return false;
      return d.feed(Event{Event::EndArray});
    }
    case json::value_t::object: {
      if (!d.feed(Event{Event::BeginObject})) return false;
      for (auto it = v.begin(); it != v.end(); ++it) {
        std::string k = it.key();
        Event e{Event::Key};
        e.s = &k;
        if (!d.feed(e) || !walk(d, it.value())) return false;
      }
      return d.feed(Event{Event::EndObject});
    }
    default:
      d.set_error("unexpected binary value");
      return false;
  }
}

}  // namespace

Status read_text(std::string_view text, void* target, StartRoot start) {
  Driver driver(Mode::Text, target, start);
  // The tokenizer passes over a byte-order mark at the start (as text editors write one) and
  // counts its bytes in the positions.
  Cursor cursor{text.data(), text.data() + text.size()};
  SaxHandler handler(driver, text, cursor);
  CountingIterator first(&cursor, false), last(&cursor, true);
  bool ok = nlohmann::json::sax_parse(first, last, &handler, nlohmann::json::input_format_t::json, true, false);
  if (!ok) return make_error(with_position(text, handler.consumed(), handler.message()));
  if (!driver.complete()) return make_error(with_position(text, text.size(), "EOF while parsing a value"));
  return {};
}

Status read_value(const nlohmann::json& value, void* target, StartRoot start) {
  Driver driver(Mode::Value, target, start);
  if (!walk(driver, value)) return make_error(driver.error());
  return {};
}

}  // namespace detail

std::string_view skip_byte_order_mark(std::string_view text) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (text.starts_with(kMark)) text.remove_prefix(kMark.size());
  return text;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Which bytes a JSON string cannot hold as they are: the quotation mark, the backslash and the
// control characters.
constexpr std::array<bool, 256> make_escape_table() {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = true;
  t['"'] = true;
  t['\\'] = true;
  return t;
}
constexpr auto kNeedsEscape = make_escape_table();

}  // namespace

void Writer::grow(std::size_t n) {
  const std::size_t length = this->length();
  if (sink_) {
    // Hand over what is written and start the buffer over; it grows only for a piece larger
    // than the whole buffer.
    if (length > 0) sink_(view());
    if (out_.size() < n) out_.resize(n);
    set_cursor(0);
    return;
  }
  // Use the whole capacity first: resizing within it moves nothing.
  out_.resize(std::max({out_.capacity(), out_.size() * 2, length + n + 1024}));
  set_cursor(length);
}

void Writer::deep_separator(bool first, std::size_t depth) {
  if (!first) put(',');
  put('\n');
  for (std::size_t i = 0; i < depth; ++i) put(std::string_view("  "));
}

void Writer::escaped_slow(std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  // At most six bytes per input byte, and the two quotation marks.
  char* const start = room(s.size() * 6 + 2);
  char* w = start;
  *w++ = '"';
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (!kNeedsEscape[c]) {
      *w++ = ch;
      continue;
    }
    *w++ = '\\';
    switch (c) {
      case '"':
        *w++ = '"';
        break;
      case '\\':
        *w++ = '\\';
        break;
      case '\b':
        *w++ = 'b';
        break;
      case '\t':
        *w++ = 't';
        break;
      case '\n':
        *w++ = 'n';
        break;
      case '\f':
        *w++ = 'f';
        break;
      case '\r':
        *w++ = 'r';
        break;
      default:
        *w++ = 'u';
        *w++ = '0';
        *w++ = '0';
        *w++ = hex[c >> 4];
        *w++ = hex[c & 0xf];
    }
  }
  *w++ = '"';
  pos_ = w;
}

void Writer::open(char c) {
  before_value();
  put(c);
  firsts_.push_back(first_);
  first_ = true;
  ++depth_;
}

void Writer::close(char c) {
  const bool had_members = !first_;
  first_ = firsts_.back();
  firsts_.pop_back();
  --depth_;
  if (had_members && style_ == Style::Pretty) separator(true, depth_);
  put(c);
}

void Writer::key(std::string_view k) {
  before_value();
  escaped(k);
  put(style_ == Style::Pretty ? std::string_view(": ") : std::string_view(":"));
  after_key_ = true;
}

void Writer::put_text(std::string_view s) {
  constexpr std::size_t kStep = std::size_t{64} << 10;  // so that a streamed text flushes as usual
  while (!s.empty()) {
    const std::size_t n = std::min(s.size(), kStep);
    std::memcpy(room(n), s.data(), n);
    pos_ += n;
    s.remove_prefix(n);
  }
}

namespace {

// The length of text a run is made of, about.
constexpr std::size_t kRunBytes = std::size_t{128} << 10;

// The runs' buffers, kept for the next text: as many as are held at once with three helpers.
core::BufferPool& run_pool() {
  static core::BufferPool pool(kRunBytes + kRunBytes / 2, 5);
  return pool;
}

}  // namespace

void Writer::write_in_runs(std::size_t n, const RunWriter& write_run) {
  if (n == 0) return;
  // The first element alone, here: its length sets how many elements a run holds.
  std::string first_text;
  {
    Writer u(first_text, style_, depth_, first_);
    write_run(u, 0, 1);
    u.finish();
  }
  put_text(first_text);
  first_ = false;
  const std::size_t per_run = std::max<std::size_t>(1, kRunBytes / std::max<std::size_t>(1, first_text.size()));
  const std::size_t runs = (n - 1 + per_run - 1) / per_run;
  if (runs < 2) return write_run(*this, 1, n);

  // Runs are taken in order by the helpers, at most `window` ahead of the one handed on next, so
  // that only a few runs' texts are held at a time; this thread hands them on as they are done.
  struct Run {
    std::string text;
    bool done = false;
  };
  std::vector<Run> slots(runs);
  const std::size_t window = run_threads_ + 2;
  std::mutex m;
  std::condition_variable cv;
  std::size_t next = 0, handed = 0;
  bool stop = false;
  std::exception_ptr error;
  const auto help = [&] {
    for (;;) {
      std::size_t i = 0;
      {
        std::unique_lock lk(m);
        cv.wait(lk, [&] { return stop || next == runs || next < handed + window; });
        if (stop || next == runs) return;
        i = next++;
      }
      try {
        const std::size_t from = 1 + i * per_run;
        std::string text = run_pool().take();
        {
          Writer u(text, style_, depth_, false);
          write_run(u, from, std::min(n, from + per_run));
          u.finish();
        }
        const std::lock_guard lk(m);
        slots[i].text = std::move(text);
        slots[i].done = true;
      } catch (...) {
        const std::lock_guard lk(m);
        if (!error) error = std::current_exception();
        stop = true;
      }
      cv.notify_all();
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 0; t < run_threads_; ++t) {
    try {
      helpers.emplace_back(help);
    } catch (const std::system_error&) {
      break;  // fewer helpers, or none: see below
    }
  }
  const auto join = [&] {
    {
      const std::lock_guard lk(m);
      stop = true;
    }
    cv.notify_all();
    for (auto& h : helpers) h.join();
  };
  if (helpers.empty()) {
    // No thread to be had: the runs one after the other, here.
    return write_run(*this, 1, n);
  }
  try {
    while (handed < runs) {
      std::string text;
      {
        std::unique_lock lk(m);
        cv.wait(lk, [&] { return slots[handed].done || error; });
        if (error) break;
        text = std::move(slots[handed].text);
      }
      put_text(text);
      run_pool().give(std::move(text));
      {
        const std::lock_guard lk(m);
        ++handed;
      }
      cv.notify_all();
    }
  } catch (...) {
    join();
    throw;
  }
  join();
  if (error) std::rethrow_exception(error);
}

void Writer::boolean(bool b) {
  before_value();
  put(b ? std::string_view("true") : std::string_view("false"));
}

void Writer::null() {
  before_value();
  put(std::string_view("null"));
}

void Writer::f64(double d) {
  before_value();
  if (!std::isfinite(d)) {
    // A file must stay readable by its own reader, which takes no null for a number; a reply says
    // plainly that there is no number.
    put(style_ == Style::Pretty ? std::string_view("0.0") : std::string_view("null"));
    return;
  }
  char* w = room(core::kF64Chars);
  pos_ = core::to_chars_f64(w, d);
}

void Writer::i64(std::int64_t v) {
  before_value();
  constexpr std::size_t kDigits = 20;  // with the sign
  char* w = room(kDigits);
  pos_ = std::to_chars(w, w + kDigits, v).ptr;
}

void Writer::u64(std::uint64_t v) {
  before_value();
  constexpr std::size_t kDigits = 20;  // the most an unsigned 64-bit number has
  char* w = room(kDigits);
  pos_ = std::to_chars(w, w + kDigits, v).ptr;
}

}  // namespace vellamorth::json
