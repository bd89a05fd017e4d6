// The week-start migration of the heavy store, beside its baseline from the same run:
//   the computation alone (every week moved to Sunday-based weeks, nothing written);
//   DataStore::migrate_week_start whole (the computation and the save of the data file);
//   the save alone, and the raw write + fsync + rename of the same file's bytes.
// Aim: the computation within the time of the raw write.
#include "retainer/migration.hpp"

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
using namespace vellamorth;
using retainer::DataStore;

struct Fixture {
  fs::path dir;
  DataStore store;
  std::string bytes;

  Fixture() : dir(bench::make_temp_dir()) {
    store.path = dir / "vellamorth_data.json";
    store.data = bench::make_heavy_store();
    if (!store.save()) std::abort();
    bytes = *core::read_file(store.path);
    std::size_t rows = 0;
    for (const auto& [k, v] : store.data.weeks) rows += v.size();
    std::fprintf(stderr, "heavy store: %zu weeks, %zu rows, %zu bytes\n", store.data.weeks.size(), rows, bytes.size());
  }
  ~Fixture() { fs::remove_all(dir); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_RawWriteFsyncRename(benchmark::State& state) {
  auto& f = fixture();
  bench::raw_write_fsync_rename(state, f.dir, f.bytes);
}

void BM_StoreSave(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state)
    if (!f.store.save()) state.SkipWithError("save failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}

// The Monday-based weeks to Sunday-based ones: every week splits in two and half of the new
// weeks gather rows from two old ones.
void BM_MigratedWeeks(benchmark::State& state) {
  const auto& weeks = fixture().store.data.weeks;
  for (auto _ : state) benchmark::DoNotOptimize(retainer::migrated_weeks(weeks, 0));
}

// Back and forth between Sunday and Monday, so that every iteration moves every week.
void BM_MigrateWeekStart(benchmark::State& state) {
  auto& f = fixture();
  unsigned day = 0;
  for (auto _ : state) {
    if (!f.store.migrate_week_start(day)) state.SkipWithError("migration failed");
    day = 1 - day;
  }
}

BENCHMARK(BM_RawWriteFsyncRename)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MigratedWeeks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MigrateWeekStart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
