// Loading the data file of the heavy store and of four times the heavy store, beside what the
// same bytes cost elsewhere in the same run: the raw read of the file, simdjson's DOM parse of its
// text, Node's JSON.parse of it (in a child process, when node is on PATH), and the resident
// memory of a process that has just loaded it, beside the file's size.
//
// "vs_node" on a load is its time divided by Node's median JSON.parse of the same file;
// "vs_raw_read" divides by the raw read measured just before it.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "core/fs.hpp"
#include "desktop/process.hpp"
#include "heavy_store.hpp"
#include "retainer/data_store.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vellamorth::retainer::DataStore;

// Runs a program with the given arguments and gives what it wrote to its standard output; none
// when it cannot be started or does not end well.
std::optional<std::string> run_program(const std::vector<std::string>& args) {
  auto run = vellamorth::desktop::run_program(args, vellamorth::desktop::Output::Capture, std::chrono::minutes(5));
  if (!run || !run->succeeded) return std::nullopt;
  return std::move(run->out);
}

// Node reads the file once, then parses its text `runs` times and prints the median in ms.
constexpr const char* kNodeScript = R"(
const fs = require('fs');
const text = fs.readFileSync(process.argv[1], 'utf8');
const runs = Number(process.argv[2]);
const times = [];
for (let i = 0; i < runs; i++) {
  const t = process.hrtime.bigint();
  const v = JSON.parse(text);
  times.push(Number(process.hrtime.bigint() - t) / 1e6);
  if (!v.clients) throw new Error('no clients');
}
times.sort((a, b) => a - b);
console.log(times[Math.floor(runs / 2)]);
)";

struct StoreFile {
  fs::path dir;
  fs::path file;
  std::string bytes;
  std::optional<double> node_ms;  // Node's median JSON.parse
  double raw_read_ms = 0;

  explicit StoreFile(int scale) {
    dir = vellamorth::bench::make_temp_dir();
    file = dir / "vellamorth_data.json";
    DataStore store;
    store.path = file;
    store.data = vellamorth::bench::make_heavy_store({.years = 10 * scale});
    if (!store.save()) std::abort();
    bytes = *vellamorth::core::read_file(file);
    if (auto out = run_program({"node", "-e", kNodeScript, file.string(), "15"})) node_ms = std::atof(out->c_str());
    std::fprintf(stderr, "store x%d: %zu bytes; node JSON.parse median: %s\n", scale, bytes.size(),
                 node_ms ? (std::to_string(*node_ms) + " ms").c_str() : "skipped (node is not on PATH)");
  }
  ~StoreFile() { fs::remove_all(dir); }
};

StoreFile& store_file(int scale) {
  static std::map<int, std::unique_ptr<StoreFile>> files;
  auto& f = files[scale];
  if (!f) f = std::make_unique<StoreFile>(scale);
  return *f;
}

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void BM_RawRead(benchmark::State& state) {
  auto& f = store_file(static_cast<int>(state.range(0)));
  double total = 0;
  for (auto _ : state) {
    const auto t = Clock::now();
    benchmark::DoNotOptimize(vellamorth::core::read_file(f.file));
    total += ms_since(t);
  }
  f.raw_read_ms = total / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}

// The store's load of the file, from opening it to the finished records. The records are freed
// outside the measured time, as Node's collector frees its parse outside JSON.parse.
void BM_Load(benchmark::State& state) {
  auto& f = store_file(static_cast<int>(state.range(0)));
  double total = 0;
  for (auto _ : state) {
    const auto t = Clock::now();
    DataStore s = DataStore::load_from(f.file);
    total += ms_since(t);
    state.PauseTiming();
    if (s.data.clients.empty()) state.SkipWithError("the store did not load");
    { DataStore gone = std::move(s); }
    state.ResumeTiming();
  }
  const double ms = total / static_cast<double>(state.iterations());
  if (f.node_ms) state.counters["vs_node"] = ms / *f.node_ms;
  if (f.raw_read_ms > 0) state.counters["vs_raw_read"] = ms / f.raw_read_ms;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}

void BM_NodeJsonParse(benchmark::State& state) {
  auto& f = store_file(static_cast<int>(state.range(0)));
  if (!f.node_ms) {
    state.SkipWithError("node is not on PATH: skipped");
    return;
  }
  for (auto _ : state) state.SetIterationTime(*f.node_ms / 1000);
}

void BM_SimdjsonDom(benchmark::State& state) {
  auto& f = store_file(static_cast<int>(state.range(0)));
  const simdjson::padded_string text(f.bytes);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(text).get(root) != simdjson::SUCCESS) state.SkipWithError("simdjson rejected the text");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}

// A fresh process of this program loads the file and reports its resident memory before and
// after the load and at its peak (kB), and the load's time, so that nothing of the benchmarks'
// own counts.
long status_kb(const char* key) {
  auto text = vellamorth::core::read_file("/proc/self/status");
  if (!text) return -1;
  const auto at = text->find(key);
  if (at == std::string::npos) return -1;
  return std::atol(text->c_str() + at + std::strlen(key));
}

int report_resident(const char* file) {
  const long before = status_kb("VmRSS:");
  const auto t = Clock::now();
  DataStore s = DataStore::load_from(file);
  const double ms = ms_since(t);
  const long after = status_kb("VmRSS:");
  const long peak = status_kb("VmHWM:");
  std::printf("%ld %ld %ld %f %zu\n", before, after, peak, ms, s.data.weeks.size());
  return 0;
}

void BM_ResidentAfterLoad(benchmark::State& state) {
  auto& f = store_file(static_cast<int>(state.range(0)));
  long before = 0, after = 0, peak = 0;
  double cold_ms = 0;
  for (auto _ : state) {
    const auto t = Clock::now();
    auto out = run_program({fs::read_symlink("/proc/self/exe").string(), "--resident", f.file.string()});
    state.SetIterationTime(ms_since(t) / 1000);
    if (!out || std::sscanf(out->c_str(), "%ld %ld %ld %lf", &before, &after, &peak, &cold_ms) != 4) {
      state.SkipWithError("the child process failed");
      return;
    }
  }
  const double file_kb = static_cast<double>(f.bytes.size()) / 1024;
  state.counters["file_MB"] = file_kb / 1024;
  state.counters["rss_MB"] = static_cast<double>(after) / 1024;
  state.counters["load_rss_MB"] = static_cast<double>(after - before) / 1024;
  state.counters["load_rss_x_file"] = static_cast<double>(after - before) / file_kb;
  state.counters["peak_x_file"] = static_cast<double>(peak - before) / file_kb;
  // The load in a process that has read nothing before, as at start-up (the last of the runs).
  state.counters["cold_load_ms"] = cold_ms;
  if (f.node_ms) state.counters["cold_vs_node"] = cold_ms / *f.node_ms;
}

BENCHMARK(BM_RawRead)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeJsonParse)->Arg(1)->Arg(4)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonDom)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentAfterLoad)->Arg(1)->Arg(4)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--resident") == 0) return report_resident(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
