// The bridge's cost as the page sees it: the median round trip of 1,000 calls through the real
// script-message bridge (a plugin command answered by the shell, and a command of the
// dispatcher), beside a baseline of 1,000 already-resolved promises in the same page, and the
// time from process start to the page's first paint. Needs a display (run under xvfb-run).
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "app/program.hpp"
#include "process_start.hpp"
#include "shell/startup.hpp"

namespace {

// Runs as the body of an async function, so it can await and return. It waits for a paint entry
// first, at most 200 waits of 50 ms, about 10 s, and reports null if none came. The measurements
// are awaited one after another, so no two overlap. Each makes 50 uncounted calls to warm up; with
// 100 sorted batches, the median is the one at index 50, the upper of the two middle ones.
const char* kBody = R"JS(
const handler = window.webkit.messageHandlers.vellamorth;
// A refused call is a round trip too (a command not there yet answers "not found").
const send = (cmd) => handler.postMessage(JSON.stringify({ cmd, args: {} })).catch(() => null);
const median = (xs) => { xs.sort((a, b) => a - b); return xs[Math.floor(xs.length / 2)]; };
// The page's clock moves in steps of about a millisecond, so the 1,000 calls are timed in 100
// batches of 10 sequential calls; the figure is the median batch divided by 10.
const measure = async (fn) => {
  for (let i = 0; i < 50; i++) await fn();
  const times = [];
  for (let b = 0; b < 100; b++) {
    const t = performance.now();
    for (let i = 0; i < 10; i++) await fn();
    times.push((performance.now() - t) / 10);
  }
  return median(times);
};
for (let i = 0; i < 200 && performance.getEntriesByType('paint').length === 0; i++) {
  await new Promise((r) => setTimeout(r, 50));
}
const paints = performance.getEntriesByType('paint');
const first = paints.find((p) => p.name === 'first-paint') || paints[0];
return {
  firstPaintEpochMs: first ? performance.timeOrigin + first.startTime : null,
  baselineMs: await measure(() => Promise.resolve(1)),
  versionMs: await measure(() => send('plugin:app|version')),
  changelogMs: await measure(() => send('get_changelog')),
  clientsMs: await measure(() => send('get_clients')),
};
)JS";

}  // namespace

int main() {
  ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
  // Read from /proc, so the work done before this call still counts towards the first paint.
  const double start_ms = vellamorth::bench::process_start_epoch_ms();
  // Stays 1 until the figures are printed, so a run that ends without them is not taken for a
  // success.
  int status = 1;
  vellamorth::app::Program program;
  const int run = vellamorth::shell::run_program(program, [&](vellamorth::shell::AppHandle& app) {
    auto w = app.get_webview_window("main");
    if (!w) return app.exit(1);
    // The handle is captured by copy because the reference belongs to the outer callback, which
    // may have returned by the time the page answers. The other captures refer to locals of main,
    // which outlive run_program.
    w->evaluate(kBody, [&, app](vellamorth::Result<std::string> r) mutable {
      if (!r) {
        std::fprintf(stderr, "bench_bridge_roundtrip: %s\n", r.error().c_str());
        return app.exit(1);
      }
      const auto out = nlohmann::json::parse(*r);
      std::printf("bridge round trip, 1000 calls (median of 100 batches of 10):\n");
      std::printf("  plugin:app|version  %8.3f ms\n", out["versionMs"].get<double>());
      std::printf("  get_changelog       %8.3f ms  (main-thread command)\n", out["changelogMs"].get<double>());
      std::printf("  get_clients         %8.3f ms  (async command on the runtime)\n", out["clientsMs"].get<double>());
      std::printf("  baseline            %8.3f ms  (a resolved promise in the same page)\n",
                  out["baselineMs"].get<double>());
      // A null here would make get<double> throw, so the type is checked first.
      if (out["firstPaintEpochMs"].is_number()) {
        // Both times are milliseconds since 1970: a paint at 1,000,480 with a start at 1,000,000
        // prints 480 ms.
        std::printf("process start to first paint: %.0f ms\n", out["firstPaintEpochMs"].get<double>() - start_ms);
      } else {
        std::printf("process start to first paint: not reported by the page\n");
      }
      status = 0;
      app.exit(0);
    });
  });
  // An error code from the shell wins; otherwise status decides.
  return run == 0 ? status : run;
}
