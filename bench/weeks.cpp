// Week and burn commands on the heavy store, each beside its baseline from the same run:
//   save_week_rows end to end (dispatcher, runtime, argument decoding, store lock, set_week and the
//   whole data file written) beside the raw write + fsync + rename of the same file's bytes;
//   burn summaries for one month beside a scan of every stored week that computes the same sums.
#include "retainer/weeks.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>

#include "app/program.hpp"
#include "app/runtime.hpp"
#include "app/store_state.hpp"
#include "bench_support.hpp"
#include "core/fs.hpp"
#include "heavy_store.hpp"
#include "retainer/data_store.hpp"
#include "retainer/hours.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vellamorth;
using retainer::DataStore;

constexpr const char* kWeek = "2021-03-15";
constexpr const char* kReference = "2021-03-10";

struct Fixture {
  fs::path dir;
  fs::path file;
  std::string bytes;
  nlohmann::json week_rows;  // the rows of kWeek as the page sends them
  app::Program program{DataStore{}, 2};

  Fixture() : dir(bench::make_temp_dir()), file(dir / "vellamorth_data.json") {
    DataStore ds;
    ds.path = file;
    ds.data = bench::make_heavy_store();
    if (!ds.save()) std::abort();
    bytes = *core::read_file(file);
    week_rows = nlohmann::json::parse(json::to_compact(ds.data.weeks.at(kWeek)));
    std::size_t rows = 0;
    for (const auto& [k, v] : ds.data.weeks) rows += v.size();
    std::fprintf(stderr, "heavy store: %zu clients, %zu weeks, %zu rows, %zu bytes; week %s has %zu rows\n",
                 ds.data.clients.size(), ds.data.weeks.size(), rows, bytes.size(), kWeek, week_rows.size());
    program.store().lock(program.runtime(), [&ds](app::StoreState::Guard g) { *g = std::move(ds); });
  }
  ~Fixture() {
    program.shutdown();
    fs::remove_all(dir);
  }

  // One command through the dispatcher, waited for.
  app::Reply call(std::string name, nlohmann::json args) {
    std::promise<app::Reply> done;
    auto f = done.get_future();
    app::Invocation inv;
    inv.name = std::move(name);
    inv.args = std::move(args);
    inv.reply = [&done](app::Reply r) { done.set_value(std::move(r)); };
    program.dispatch_or_not_found(std::move(inv));
    return f.get();
  }

  // The store, read while no command runs.
  const DataStore& data_store() {
    const DataStore* p = nullptr;
    program.store().lock(program.runtime(), [&p](app::StoreState::Guard g) { p = &*g; });
    return *p;
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_RawWriteFsyncRename(benchmark::State& state) {
  auto& f = fixture();
  bench::raw_write_fsync_rename(state, f.dir, f.bytes);
}

void BM_SaveWeekRowsCommand(benchmark::State& state) {
  auto& f = fixture();
  const nlohmann::json args = {{"weekStart", kWeek}, {"rows", f.week_rows}};
  for (auto _ : state) {
    app::Reply r = f.call("save_week_rows", args);
    if (!r.ok) state.SkipWithError(r.body.c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}

// DataStore::save alone, for what the command adds to it.
void BM_StoreSave(benchmark::State& state) {
  auto& f = fixture();
  const DataStore& ds = f.data_store();
  for (auto _ : state)
    if (!ds.save()) state.SkipWithError("save failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}

// The same sums by looking at every stored week.
std::vector<double> burn_by_full_scan(const DataStore& ds, const char* reference) {
  const auto bounds = retainer::month_bounds(reference);
  std::vector<double> used;
  for (const auto& c : ds.data.clients) {
    if (!c.active) continue;
    double sum = 0;
    for (const auto& [key, rows] : ds.data.weeks) {
      const auto week = core::parse_date(key);
      if (!week) continue;
      for (const auto& r : rows) {
        if (r.clientId != c.id) continue;
        for (int i = 0; i < 7; ++i) {
          const auto d = core::add_days(*week, i);
          if (d && bounds->first <= *d && *d <= bounds->last) sum += retainer::parse_hours(r.days[i]);
        }
      }
    }
    used.push_back(sum);
  }
  return used;
}

void BM_BurnFullScanBaseline(benchmark::State& state) {
  const DataStore& ds = fixture().data_store();
  for (auto _ : state) benchmark::DoNotOptimize(burn_by_full_scan(ds, kReference));
}

void BM_BurnSummaries(benchmark::State& state) {
  const DataStore& ds = fixture().data_store();
  {
    const auto fast = ds.burn_summaries(kReference);
    const auto slow = burn_by_full_scan(ds, kReference);
    for (std::size_t i = 0; i < fast.size(); ++i)
      if (fast[i].usedHours != slow[i]) state.SkipWithError("figures differ from the full scan");
  }
  for (auto _ : state) benchmark::DoNotOptimize(ds.burn_summaries(kReference));
}

void BM_GetBurnSummariesCommand(benchmark::State& state) {
  auto& f = fixture();
  const nlohmann::json args = {{"reference", kReference}};
  for (auto _ : state) {
    app::Reply r = f.call("get_burn_summaries", args);
    if (!r.ok) state.SkipWithError(r.body.c_str());
  }
}

BENCHMARK(BM_RawWriteFsyncRename)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWeekRowsCommand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurnFullScanBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BurnSummaries)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetBurnSummariesCommand)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
