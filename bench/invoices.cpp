// The computation of get_monthly_invoices on the heavy store (everything but the data file's
// write), beside the burn summaries it builds on and a plain scan of the invoice list.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "bench_support.hpp"
#include "heavy_store.hpp"
#include "retainer/config.hpp"
#include "retainer/data_store.hpp"

namespace {

namespace fs = std::filesystem;
using vellamorth::retainer::DataStore;

struct Fixture {
  fs::path dir;
  DataStore store;
  Fixture() {
    dir = vellamorth::bench::make_temp_dir();
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    store.path = dir / "data" / "vellamorth_data.json";
    store.data = vellamorth::bench::make_heavy_store();
    // A month in the middle, synchronised once, so that the measured calls find their records.
    if (!store.sync_monthly_invoices_in_memory("2021-06-15")) std::abort();
  }
  ~Fixture() { fs::remove_all(dir); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ScanInvoices(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    std::size_t n = 0;
    for (const auto& r : f.store.data.invoices) n += r.month == "2021-06-01";
    benchmark::DoNotOptimize(n);
  }
}

void BM_BurnSummaries(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(f.store.burn_summaries("2021-06-15"));
}

void BM_SyncMonthlyInvoices(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto r = f.store.sync_monthly_invoices_in_memory("2021-06-15");
    if (!r) state.SkipWithError("sync failed");
    benchmark::DoNotOptimize(r);
  }
}

BENCHMARK(BM_ScanInvoices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BurnSummaries)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncMonthlyInvoices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
