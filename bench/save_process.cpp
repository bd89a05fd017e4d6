// Saving the data file of the heavy store (and of four times it) as a user meets it, and the
// memory that the program holds around its saves, each beside its anchor from the same run.
//
// As a user meets it: a fresh vellamorth-invoke process with the store in its data folder; each
// request one save_week_rows with one changed day cell, timed from writing the request to reading
// the reply, in interleaved pairs with the raw write + fsync + rename of the same bytes in the same
// folder. The warm loop: the same change and save by the store in this process, again in pairs
// with the raw write. "vs_raw" is the median save divided by the median raw write.
//
// Memory: the resident memory of such a process after the load, after the saves and at its peak
// during the load, each over a fresh process of the same tool with an empty store, as multiples
// of the data file's size.
//
// What a user should get: a save as a user meets it within 1.3 times the raw write, on both
// stores; after 1,000 saves of the heavy store, and at the peak of its load, within twice the
// file's size over the empty store.
//
//   bench_save_process [--pairs=N] [--saves=N] [benchmark flags]
//     --pairs  timed pairs per figure (default 31)
//     --saves  saves before the last memory figure (default 1000)
//   bench_save_process --write-store=FILE [--scale=N]
//     writes the heavy store (N times it) to FILE and ends, for tracing or profiling the tool
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.hpp"
#include "core/fs.hpp"
#include "core/json.hpp"
#include "heavy_store.hpp"
#include "retainer/data_store.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vellamorth::retainer::DataStore;
using vellamorth::retainer::RowData;

int g_pairs = 31;
int g_saves = 1000;

// The week that every save changes (within the ten years from 2016 that the heavy store holds).
constexpr const char* kWeek = "2021-03-15";

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// HOME and the XDG folders of one tool process, under a folder of their own.
struct Home {
  fs::path root = vellamorth::bench::make_temp_dir();
  fs::path data_dir = root / "data" / "vellamorth";
  fs::path data_file = data_dir / "vellamorth_data.json";

  Home() {
    for (const char* d : {"home", "config", "cache"}) fs::create_directories(root / d);
    fs::create_directories(data_dir);
  }
  ~Home() { fs::remove_all(root); }
  Home(const Home&) = delete;
  Home& operator=(const Home&) = delete;

  // The environment of this process with the folders pointing here, and without the variables
  // that would tune the child's allocator, so that the figures are the program's own.
  std::vector<std::string> environment() const {
    const std::map<std::string, std::string> set = {{"HOME", (root / "home").string()},
                                                    {"XDG_DATA_HOME", (root / "data").string()},
                                                    {"XDG_CONFIG_HOME", (root / "config").string()},
                                                    {"XDG_CACHE_HOME", (root / "cache").string()}};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry(*e);
      const std::string name(entry.substr(0, entry.find('=')));
      if (set.contains(name) || name.starts_with("MALLOC_") || name == "GLIBC_TUNABLES") continue;
      env.emplace_back(entry);
    }
    for (const auto& [k, v] : set) env.push_back(std::string(k).append("=").append(v));
    return env;
  }
};

// vellamorth-invoke (beside this program) as a child with pipes to its standard input and output.
class Tool {
 public:
  explicit Tool(const Home& home) {
    const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "vellamorth-invoke";
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    std::vector<std::string> env = home.environment();
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = exe.string();
    char* argv[] = {arg0.data(), nullptr};
    if (posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~Tool() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;

  // Sends one request line and waits for its reply line; none when the tool has gone.
  std::optional<std::string> call(std::string_view request) {
    if (pid_ <= 0) return std::nullopt;
    std::string line(request);
    line += '\n';
    for (std::size_t done = 0; done < line.size();) {
      const ssize_t n = ::write(in_, line.data() + done, line.size() - done);
      if (n <= 0) return std::nullopt;
      done += static_cast<std::size_t>(n);
    }
    for (;;) {
      if (const auto nl = pending_.find('\n'); nl != std::string::npos) {
        std::string reply = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return reply;
      }
      char buf[4096];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      pending_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // A figure of the child's /proc status in kB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
  long status_kb(const char* key) const {
    auto text = vellamorth::core::read_file(fs::path("/proc") / std::to_string(pid_) / "status");
    if (!text) return -1;
    const auto at = text->find(key);
    if (at == std::string::npos) return -1;
    return std::atol(text->c_str() + at + std::strlen(key));
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string pending_;
};

bool replied_ok(const std::optional<std::string>& reply) {
  return reply && reply->find("\"ok\":true") != std::string::npos;
}

// A fresh tool process on `home`, once it has answered a first command (its store is loaded
// then); none when it did not.
std::unique_ptr<Tool> started_tool(const Home& home) {
  auto tool = std::make_unique<Tool>(home);
  if (!replied_ok(tool->call(R"({"cmd":"get_clients"})"))) return nullptr;
  return tool;
}

constexpr const char* kNotStarted = "vellamorth-invoke did not start (is it built beside this program?)";

// The stores written once per scale, and their week rows as the page sends them.
struct Store {
  vellamorth::retainer::StoreData data;
  std::string bytes;
  std::vector<RowData> rows;  // the rows of kWeek

  explicit Store(int scale) {
    data = vellamorth::bench::make_heavy_store({.years = 10 * scale});
    bytes = vellamorth::retainer::write_store_data(data);
    rows = data.weeks.at(kWeek);
    std::fprintf(stderr, "store x%d: %zu bytes\n", scale, bytes.size());
  }

  // Saves number `i` set the last day cell of the week's first row, so that each saves one change.
  std::vector<RowData> changed_rows(int i) const {
    std::vector<RowData> r = rows;
    r[0].days[6] = i % 2 == 0 ? "1.5" : "2.5";
    return r;
  }
  std::string request(int i) const {
    return R"({"cmd":"save_week_rows","args":{"weekStart":")" + std::string(kWeek) + R"(","rows":)" +
           vellamorth::json::to_compact(changed_rows(i)) + "}}";
  }
  void write_to(const Home& home) const {
    if (!vellamorth::core::write_file_atomic(home.data_file, bytes)) std::abort();
  }
};

Store& store(int scale) {
  static std::map<int, std::unique_ptr<Store>> stores;
  auto& s = stores[scale];
  if (!s) s = std::make_unique<Store>(scale);
  return *s;
}

// Pairs of one save and one raw write of the saved bytes in the same folder, the order within a
// pair alternating; the medians as counters and the median save as the figure. `save(i)` makes
// the i-th change and saves; `prepare(i)` readies it beforehand, outside the time taken.
template <class Prepare, class Save>
void time_pairs(benchmark::State& state, const fs::path& dir, const fs::path& saved_file, Prepare&& prepare,
                Save&& save) {
  for (int i = 0; i <= g_pairs; ++i) prepare(i);
  if (!save(0)) {
    state.SkipWithError("the first save failed");
    return;
  }
  const std::string bytes = *vellamorth::core::read_file(saved_file);
  std::vector<double> saves, raws;
  for (auto _ : state) {
    for (int i = 1; i <= g_pairs; ++i) {
      for (int half = 0; half < 2; ++half) {
        const auto t = Clock::now();
        if ((half == 0) == (i % 2 == 0)) {
          if (!save(i)) state.SkipWithError("a save failed");
          saves.push_back(ms_since(t));
        } else {
          if (!vellamorth::bench::raw_write_fsync_rename_once(dir, bytes)) state.SkipWithError("the raw write failed");
          raws.push_back(ms_since(t));
        }
      }
    }
    state.SetIterationTime(median(saves) / 1000);
  }
  state.counters["save_ms"] = median(saves);
  state.counters["raw_ms"] = median(raws);
  state.counters["vs_raw"] = median(saves) / median(raws);
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
}

void BM_SaveAsUserMeetsIt(benchmark::State& state) {
  const Store& s = store(static_cast<int>(state.range(0)));
  Home home;
  s.write_to(home);
  const auto tool = started_tool(home);
  if (!tool) {
    state.SkipWithError(kNotStarted);
    return;
  }
  std::vector<std::string> requests;
  time_pairs(
      state, home.data_dir, home.data_file, [&](int i) { requests.push_back(s.request(i)); },
      [&](int i) { return replied_ok(tool->call(requests[static_cast<std::size_t>(i)])); });
}

void BM_SaveWarmLoop(benchmark::State& state) {
  const Store& s = store(static_cast<int>(state.range(0)));
  Home home;
  s.write_to(home);
  DataStore ds = DataStore::load_from(home.data_file);
  std::vector<std::vector<RowData>> changes;
  time_pairs(
      state, home.data_dir, home.data_file, [&](int i) { changes.push_back(s.changed_rows(i)); },
      [&](int i) { return ds.set_week(kWeek, std::move(changes[static_cast<std::size_t>(i)])).ok(); });
}

// Resident memory of a fresh tool process with the store, over one with an empty store.
void BM_Memory(benchmark::State& state) {
  const Store& s = store(static_cast<int>(state.range(0)));
  long empty_rss = 0, empty_peak = 0, rss_loaded = 0, peak_loaded = 0, rss_saved = 0;
  for (auto _ : state) {
    const auto t = Clock::now();
    {
      const Home empty;
      const auto tool = started_tool(empty);
      if (!tool) {
        state.SkipWithError(kNotStarted);
        return;
      }
      empty_rss = tool->status_kb("VmRSS:");
      empty_peak = tool->status_kb("VmHWM:");
    }
    const Home home;
    s.write_to(home);
    const auto tool = started_tool(home);
    if (!tool) {
      state.SkipWithError(kNotStarted);
      return;
    }
    rss_loaded = tool->status_kb("VmRSS:");
    peak_loaded = tool->status_kb("VmHWM:");
    for (int i = 0; i < g_saves; ++i) {
      if (!replied_ok(tool->call(s.request(i)))) {
        state.SkipWithError("a save failed");
        return;
      }
    }
    rss_saved = tool->status_kb("VmRSS:");
    state.SetIterationTime(ms_since(t) / 1000);
  }
  const double file_kb = static_cast<double>(s.bytes.size()) / 1024;
  state.counters["file_MB"] = file_kb / 1024;
  state.counters["empty_rss_MB"] = static_cast<double>(empty_rss) / 1024;
  state.counters["loaded_rss_MB"] = static_cast<double>(rss_loaded) / 1024;
  state.counters["saved_rss_MB"] = static_cast<double>(rss_saved) / 1024;
  state.counters["after_load_x_file"] = static_cast<double>(rss_loaded - empty_rss) / file_kb;
  state.counters["after_saves_x_file"] = static_cast<double>(rss_saved - empty_rss) / file_kb;
  state.counters["load_peak_x_file"] = static_cast<double>(peak_loaded - empty_peak) / file_kb;
  state.counters["saves"] = g_saves;
}

BENCHMARK(BM_SaveAsUserMeetsIt)->Arg(1)->Arg(4)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWarmLoop)->Arg(1)->Arg(4)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memory)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a tool that has gone shows as a failed call
  std::vector<char*> rest;
  const char* write_store = nullptr;
  int scale = 1;
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.starts_with("--write-store=")) {
      write_store = argv[i] + 14;
      continue;
    }
    if (a.starts_with("--scale=")) {
      scale = std::max(1, std::atoi(argv[i] + 8));
      continue;
    }
    if (a.starts_with("--pairs=")) {
      g_pairs = std::max(1, std::atoi(argv[i] + 8));
    } else if (a.starts_with("--saves=")) {
      g_saves = std::max(0, std::atoi(argv[i] + 8));
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (write_store != nullptr) return vellamorth::core::write_file_atomic(write_store, store(scale).bytes).ok() ? 0 : 1;
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
