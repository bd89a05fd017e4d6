// The documents beside the raw write of as many bytes: the HTML invoice of an hourly invoice with
// 200 work lines (rendering alone), and the month CSV export of the heavy store's heaviest month
// (the whole export: the scan, the settings, the folder and the file).
#include "retainer/documents/documents.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/retainer/documents/invoice_fixture.hpp"
#include "bench_support.hpp"
#include "heavy_store.hpp"
#include "retainer/data_store.hpp"
#include "retainer/documents/export_files.hpp"
#include "retainer/documents/export_view.hpp"
#include "retainer/documents/invoice_html.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vellamorth::retainer;

// The html and csv texts serve twice: as the bytes of the raw writes and as the byte counts of the
// render and the export, which makes the two rates of each pair comparable.
struct Fixture {
  fs::path dir;
  DataStore store;
  InvoiceExportView view;
  std::string html;
  std::string heaviest;  // a reference date of the month with the longest CSV
  std::string csv;

  Fixture() {
    dir = vellamorth::bench::make_temp_dir();
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    store.path = dir / "data" / "vellamorth_data.json";
    store.data = vellamorth::bench::make_heavy_store();

    view = vellamorth::test::hourly_invoice_view(200);
    html = *render_invoice_html(view, false);

    // These years repeat the default shape of the heavy store, 2016 to 2025, so 120 months are
    // tried; a change to that shape has to be followed here, or the search misses months.
    for (int y = 2016; y < 2026; ++y) {
      for (int m = 1; m <= 12; ++m) {
        const std::string ref = fmt::format("{}-{:02}-01", y, m);
        std::string text = period_csv(store.data, *month_bounds(ref));
        // Strictly longer, so the earliest month wins a tie. The date is kept with the text
        // because the export is later asked for that same month.
        if (text.size() > csv.size()) {
          csv = std::move(text);
          heaviest = ref;
        }
      }
    }
  }
  ~Fixture() { fs::remove_all(dir); }
};

Fixture& fixture() {
  // Built on the first call and kept until the program ends, when the destructor removes the
  // folder. Each benchmark calls this before its loop, so the building is not timed.
  static Fixture f;
  return f;
}

void BM_RawWriteHtmlBytes(benchmark::State& state) {
  auto& f = fixture();
  vellamorth::bench::raw_write_direct(state, f.dir / "raw.html", f.html);
}

void BM_RenderInvoiceHtml200Lines(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto html = render_invoice_html(f.view, false);
    if (!html) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(html);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.html.size()));
}

void BM_RawWriteCsvBytes(benchmark::State& state) {
  auto& f = fixture();
  vellamorth::bench::raw_write_direct(state, f.dir / "raw.csv", f.csv);
}

void BM_ExportPeriodCsvHeaviestMonth(benchmark::State& state) {
  auto& f = fixture();
  // Inside the temporary folder, so that the exports are removed with the fixture.
  const std::string folder = (f.dir / "exports").string();
  for (auto _ : state) {
    auto path = export_period_csv(f.store, f.heaviest, folder);
    if (!path) state.SkipWithError("export failed");
    benchmark::DoNotOptimize(path);
  }
  // The size is that of the fixture's period_csv text, not read back from the written file.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.csv.size()));
}

BENCHMARK(BM_RawWriteHtmlBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderInvoiceHtml200Lines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawWriteCsvBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExportPeriodCsvHeaviestMonth)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
