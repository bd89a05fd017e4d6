// Loading and saving the heavy store, each beside its raw baseline from the same run: the plain
// read of the file's bytes, and the plain write + fsync + rename of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench_support.hpp"
#include "core/fs.hpp"
#include "heavy_store.hpp"
#include "retainer/data_store.hpp"

namespace {

namespace fs = std::filesystem;
using vellamorth::retainer::DataStore;

// The benchmarks share one store, its file and the bytes of that file. The folder belongs to the
// fixture and goes with it.
struct Fixture {
  fs::path dir;
  fs::path file;
  std::string bytes;
  DataStore store;
  Fixture() {
    dir = vellamorth::bench::make_temp_dir();
    file = dir / "vellamorth_data.json";
    // Has to be set before the first save; BM_Save later uses the same path.
    store.path = file;
    store.data = vellamorth::bench::make_heavy_store();
    if (!store.save()) std::abort();
    // Read back from disk, so the raw write handles exactly the bytes that the save produced.
    bytes = *vellamorth::core::read_file(file);
    std::size_t rows = 0;
    for (const auto& [k, v] : store.data.weeks) rows += v.size();
    std::fprintf(stderr, "heavy store: %zu clients, %zu weeks, %zu rows, %zu invoices, %zu bytes\n",
                 store.data.clients.size(), store.data.weeks.size(), rows, store.data.invoices.size(), bytes.size());
  }
  ~Fixture() { fs::remove_all(dir); }
};

Fixture& fixture() {
  // Built on the first call and kept until exit. The benchmarks call this before their timing
  // loop, so building the heavy store is not timed.
  static Fixture f;
  return f;
}

void BM_RawRead(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(vellamorth::core::read_file(f.file));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}

void BM_Load(benchmark::State& state) {
  auto& f = fixture();
  // The loaded store is a temporary, so freeing it is timed along with the load.
  for (auto _ : state) benchmark::DoNotOptimize(DataStore::load_from(f.file));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}

void BM_RawWriteFsyncRename(benchmark::State& state) {
  auto& f = fixture();
  // Writes in the fixture's folder, so both kinds of write meet the same file system.
  vellamorth::bench::raw_write_fsync_rename(state, f.dir, f.bytes);
}

void BM_Save(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state)
    if (!f.store.save()) state.SkipWithError("save failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}

// The text alone, without the file: the part of a save that the store's own code costs.
void BM_Serialize(benchmark::State& state) {
  auto& f = fixture();
  // Kept outside the loop so that the passes share one string.
  std::string buffer;
  std::size_t total = 0;
  for (auto _ : state) {
    // The sink only adds up the sizes of the pieces, so no disk work enters the figure.
    vellamorth::json::Writer w(buffer, vellamorth::json::Writer::Style::Pretty,
                               [&total](std::string_view piece) { total += piece.size(); });
    vellamorth::json::write(w, f.store.data);
    w.finish();
  }
  benchmark::DoNotOptimize(total);
  // Counts the saved file's size per pass, as the other benchmarks do, which keeps the rates
  // comparable.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}

// Benchmarks run in the order registered, so each raw baseline comes just before its counterpart.
BENCHMARK(BM_Serialize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWriteFsyncRename)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
