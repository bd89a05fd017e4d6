// render_invoice_pdf of an hourly invoice with 200 work lines over several pages, without and
// with a logo the size of a prepared invoice logo (1600 x 800), each beside the raw write of the
// same number of bytes as an export writes them (created or truncated, no flush to disk). The logo is prepared once per
// file content and kept; "NewLogo" alternates between two logo files, so that every render prepares its logo afresh.
// "Layout" is the page operations alone, without the PDF.
#include "retainer/documents/invoice_pdf.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/retainer/documents/invoice_fixture.hpp"
#include "../tests/retainer/documents/png_fixture.hpp"
#include "bench_support.hpp"
#include "core/fs.hpp"

namespace {

namespace fs = std::filesystem;
using vellamorth::retainer::InvoiceExportView;

struct Fixture {
  fs::path dir = vellamorth::bench::make_temp_dir();
  InvoiceExportView plain;
  InvoiceExportView with_logo;
  InvoiceExportView with_other_logo;
  std::string plain_bytes;
  std::string logo_bytes;

  Fixture() {
    plain = vellamorth::test::hourly_invoice_view(200);
    with_logo = plain;
    const fs::path logo = dir / "consultant-invoice-logo.png";
    if (!vellamorth::core::write_file_direct(logo, vellamorth::test::make_png(1600, 800, {30, 90, 200, 160})))
      std::abort();
    with_logo.config.consultant_invoice_logo_path = logo.string();
    with_other_logo = plain;
    const fs::path other = dir / "other-logo.png";
    if (!vellamorth::core::write_file_direct(other, vellamorth::test::make_png(1600, 800, {200, 60, 40, 160})))
      std::abort();
    with_other_logo.config.consultant_invoice_logo_path = other.string();
    plain_bytes = vellamorth::retainer::render_invoice_pdf(plain);
    logo_bytes = vellamorth::retainer::render_invoice_pdf(with_logo);
  }
  ~Fixture() { fs::remove_all(dir); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_RenderInvoicePdf(benchmark::State& state) {
  const auto& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(vellamorth::retainer::render_invoice_pdf(f.plain));
  state.counters["bytes"] = static_cast<double>(f.plain_bytes.size());
}

void BM_RawWriteOfItsBytes(benchmark::State& state) {
  vellamorth::bench::raw_write_direct(state, fixture().dir / "raw.pdf", fixture().plain_bytes);
}

void BM_RenderInvoicePdfWithLogo(benchmark::State& state) {
  const auto& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(vellamorth::retainer::render_invoice_pdf(f.with_logo));
  state.counters["bytes"] = static_cast<double>(f.logo_bytes.size());
}

void BM_RawWriteOfItsBytesWithLogo(benchmark::State& state) {
  vellamorth::bench::raw_write_direct(state, fixture().dir / "raw.pdf", fixture().logo_bytes);
}

void BM_RenderInvoicePdfWithNewLogo(benchmark::State& state) {
  const auto& f = fixture();
  bool other = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vellamorth::retainer::render_invoice_pdf(other ? f.with_other_logo : f.with_logo));
    other = !other;
  }
}

void BM_LayoutOnly(benchmark::State& state) {
  const auto& f = fixture();
  const vellamorth::retainer::InvoicePdfAssets assets{vellamorth::retainer::PdfFontHandle{0}, std::nullopt};
  for (auto _ : state) benchmark::DoNotOptimize(vellamorth::retainer::layout_invoice_pdf(f.plain, assets));
}

BENCHMARK(BM_RenderInvoicePdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWriteOfItsBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderInvoicePdfWithLogo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWriteOfItsBytesWithLogo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderInvoicePdfWithNewLogo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
