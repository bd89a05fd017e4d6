#include "core/json_fast.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace vellamorth::json::fast {

namespace {

// Whether a number's text is an integer (digits with an optional minus sign).
bool integer_text(std::string_view raw) {
  std::size_t i = !raw.empty() && raw.front() == '-' ? 1 : 0;
  if (i == raw.size()) return false;
  for (; i < raw.size(); ++i) {
    const char c = raw[i];
    if (is_json_space(c)) break;  // the token may end in blanks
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
      for (auto element : o) {
        od::field f;
        std::string_view key;
        if (!member(std::move(element), f, key)) return false;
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

namespace {

// Adds the text of the value that starts at `begin`, given where the token after it starts:
// between the two stand blanks, the separator `sep` and blanks. False when anything else stands
// there.
bool add_text(std::vector<std::string_view>& out, const char* begin, const char* next, char sep) {
  const char* p = next;
  while (p > begin && is_json_space(p[-1])) --p;
  if (p == begin || p[-1] != sep) return false;
  --p;
  while (p > begin && is_json_space(p[-1])) --p;
  if (p == begin) return false;
  out.emplace_back(begin, static_cast<std::size_t>(p - begin));
  return true;
}

// The last element of a container is followed by the container's closing bracket and then by
// the token after the container, where the walk over the elements stopped.
bool add_last_text(od::value& container, std::vector<std::string_view>& out, const char* begin, char close) {
  const char* after = nullptr;
  return container.current_location().get(after) == simdjson::SUCCESS && add_text(out, begin, after, close);
}

}  // namespace

bool element_texts(od::value& array, od::array& a, std::vector<std::string_view>& out) {
  const char* begin = nullptr;
  for (auto element : a) {
    od::value e;
    if (!element_of(element, e)) return false;
    const char* next = e.raw_json_token().data();  // only looked at: the walk steps over it
    if (begin != nullptr && !add_text(out, begin, next, ',')) return false;
    begin = next;
  }
  return begin == nullptr || add_last_text(array, out, begin, ']');
}

bool member_texts(od::value& object, od::object& o, std::vector<std::string>& keys,
                  std::vector<std::string_view>& values) {
  const char* begin = nullptr;
  for (auto element : o) {
    od::field f;
    if (std::move(element).get(f) != simdjson::SUCCESS) return false;
    const char* quote = f.key().raw() - 1;  // the opening quote of the key (unescaping consumes it)
    std::string_view key;
    if (!member_key(f, key)) return false;
    if (begin != nullptr && !add_text(values, begin, quote, ',')) return false;
    keys.emplace_back(key);
    begin = f.value().raw_json_token().data();
  }
  return begin == nullptr || add_last_text(object, values, begin, '}');
}

namespace {

// How much read text a thread gathers before handing it to done_with.
constexpr std::size_t kHandOverStep = std::size_t{256} << 10;

// A job's pieces from `from` to `to`.
struct Run {
  std::size_t job = 0, from = 0, to = 0;
};

// The pieces of all jobs, `total` bytes of text, cut into at most `threads` lists of runs of
// about equal length of text.
std::vector<std::vector<Run>> share_out(const std::vector<std::unique_ptr<PieceJob>>& jobs, std::size_t total,
                                        std::size_t threads) {
  std::vector<std::vector<Run>> shares(1);
  std::size_t length = 0;
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    const auto& texts = jobs[j]->texts;
    std::size_t from = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      length += texts[i].size();
      // This share is full once the text up to here is its part of the whole.
      if (shares.size() < threads && length * threads >= total * shares.size()) {
        shares.back().push_back({j, from, i + 1});
        shares.emplace_back();
        from = i + 1;
      }
    }
    if (from < texts.size()) shares.back().push_back({j, from, texts.size()});
  }
  if (shares.size() > 1 && shares.back().empty()) shares.pop_back();
  return shares;
}

}  // namespace

bool read_pieces(Split& split) {
  std::size_t total = 0;
  for (const auto& job : split.jobs)
    for (const auto t : job->texts) total += t.size();
  // Below some length of text, a thread costs more than it saves.
  const std::size_t threads =
      std::clamp<std::size_t>(total / std::max<std::size_t>(split.bytes_per_thread, 1), 1, std::max(split.threads, 1u));
  const auto shares = share_out(split.jobs, total, threads);

  std::atomic<bool> failed{false};
  std::mutex error_lock;
  std::exception_ptr error;
  auto read_share = [&](const std::vector<Run>& share) {
    try {
      od::parser parser;
      // A share's pieces stand in the text in the order they are read, so everything before the
      // piece read next has been read, all but the start of the share's first piece, into which
      // the piece before it (another share's) reads past its end. It is handed over in steps.
      const char* handed = nullptr;
      for (const auto& run : share) {
        const auto& job = *split.jobs[run.job];
        for (std::size_t i = run.from; i < run.to; ++i) {
          if (failed.load(std::memory_order_relaxed)) return;
          const char* const next = job.texts[i].data();
          if (handed == nullptr) {
            handed = next + kFastPadding;
          } else if (split.done_with && next > handed && static_cast<std::size_t>(next - handed) >= kHandOverStep) {
            split.done_with(std::string_view(handed, static_cast<std::size_t>(next - handed)));
            handed = next;
          }
          if (!job.read(parser, i)) failed = true;
        }
      }
    } catch (...) {
      const std::lock_guard lock(error_lock);
      if (!error) error = std::current_exception();
      failed = true;
    }
  };
  std::vector<std::thread> workers;
  for (std::size_t k = 1; k < shares.size(); ++k) {
    try {
      workers.emplace_back(read_share, std::cref(shares[k]));
    } catch (const std::system_error&) {
      read_share(shares[k]);  // no thread to be had: this share on the calling thread
    }
  }
  read_share(shares[0]);
  for (auto& w : workers) w.join();
  if (error) std::rethrow_exception(error);
  if (failed) return false;
  for (const auto& job : split.jobs)
    if (job->finish) job->finish();
  return true;
}

bool run(std::string_view text, std::size_t capacity, const FastOptions& options, const DoneWith& done_with,
         bool (*decode)(od::document&, void*), void* out) {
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
  Split split;
  if (body.size() >= options.split_from) {
    split.readable_end = input.data() + input.capacity();
    split.threads = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, std::max(options.max_threads, 1u));
    split.bytes_per_thread = options.bytes_per_thread;
    split.done_with = done_with;
  }
  {
    // The parser's buffers, as long as the text, go once the walk is over, before the pieces are
    // read: nothing read in pieces points into them.
    od::parser parser;
    od::document doc;
    if (parser.iterate(input).get(doc) != simdjson::SUCCESS) return false;
    {
      // Set for this walk only, and put back even when reading throws.
      struct Scope {
        Split* before;
        ~Scope() { current_split = before; }
      } scope{std::exchange(current_split, split.readable_end != nullptr ? &split : nullptr)};
      if (!decode(doc, out)) return false;
    }
    // Past the value there may be blanks only: the document must have no token left.
    if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS) return false;
  }
  return split.jobs.empty() || read_pieces(split);
}

}  // namespace vellamorth::json::fast
