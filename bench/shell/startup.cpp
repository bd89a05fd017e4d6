// Start-up in the real window, from the process's start: the page's first paint and the moment
// the page's start-up (`init`: the version, settings, clients, install state, the week, the burn
// figures and the month's invoices) has finished and the interface replaces the loading screen.
// Measured with the empty store (the baseline) and with the heavy store, each over several
// fresh starts in temporary folders (a settings file that turns the update check off); the
// figures are medians. Needs a display (run under xvfb-run inside dbus-run-session).
//
//   bench_startup [STARTS]     prints the table (STARTS per store, default 7)
//   bench_startup --child OUT  one start of the program; writes its figures to OUT
#include "shell/startup.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.hpp"
#include "bench_support.hpp"
#include "heavy_store.hpp"
#include "process_start.hpp"
#include "retainer/config.hpp"
#include "retainer/data_store.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Waits for the first paint and for the page's "started" mark (set when start-up has finished),
// and hands back both as times since 1970 in milliseconds.
const char* kBody = R"JS(
const wanted = 'vellamorth:started';
for (let i = 0; i < 1200 && performance.getEntriesByName(wanted).length === 0; i++) {
  await new Promise((r) => setTimeout(r, 25));
}
const paints = performance.getEntriesByType('paint');
const first = paints.find((p) => p.name === 'first-paint') || paints[0];
const started = performance.getEntriesByName(wanted)[0];
return {
  firstPaintEpochMs: first ? performance.timeOrigin + first.startTime : null,
  startedEpochMs: started ? performance.timeOrigin + started.startTime : null,
};
)JS";

int run_child(const char* out_path) {
  ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
  const double start_ms = vellamorth::bench::process_start_epoch_ms();
  // As the program starts: the store loads while GTK and WebKit start.
  vellamorth::app::Program program(vellamorth::app::Program::Load::InBackground);
  int status = 1;
  const int run = vellamorth::shell::run_program(program, [&](vellamorth::shell::AppHandle& app) {
    auto w = app.get_webview_window("main");
    if (!w) return app.exit(1);
    w->evaluate(kBody, [&, app](vellamorth::Result<std::string> r) mutable {
      if (!r) {
        std::fprintf(stderr, "bench_startup: %s\n", r.error().c_str());
        return app.exit(1);
      }
      const auto in = nlohmann::json::parse(*r);
      if (!in["firstPaintEpochMs"].is_number() || !in["startedEpochMs"].is_number()) {
        std::fprintf(stderr, "bench_startup: the page reported no first paint or no start-up mark: %s\n", r->c_str());
        return app.exit(1);
      }
      std::ofstream(out_path) << nlohmann::json{
          {"firstPaintMs", in["firstPaintEpochMs"].get<double>() - start_ms},
          {"startedMs", in["startedEpochMs"].get<double>() - start_ms},
      }.dump();
      status = 0;
      app.exit(0);
    });
  });
  return run == 0 ? status : run;
}

struct Start {
  double first_paint_ms = 0;
  double started_ms = 0;
};

// One fresh start of this program as a child, with HOME and the XDG folders under `root`.
bool start_once(const fs::path& self, const fs::path& root, Start& out) {
  const fs::path result = root / "result.json";
  fs::remove(result);
  std::vector<std::string> args = {self.string(), "--child", result.string()};
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) != pid || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) return false;
  std::ifstream in(result);
  const auto j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded()) return false;
  out.first_paint_ms = j["firstPaintMs"].get<double>();
  out.started_ms = j["startedMs"].get<double>();
  return true;
}

// Points HOME and the XDG folders at the folders under `root`.
void use_folders(const fs::path& root) {
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
    const fs::path dir = root / name;
    fs::create_directories(dir);
    ::setenv(name, dir.c_str(), 1);
  }
}

// Fresh folders under `root` with the settings file (no update check, set-up done) and, for the
// heavy store, the data file.
void prepare_folders(const fs::path& root, bool heavy) {
  use_folders(root);
  vellamorth::retainer::Config config = vellamorth::retainer::default_config();
  config.check_updates = false;
  config.onboarding_completed = true;
  config.consultant_name = "Bench Consultant";
  if (!vellamorth::retainer::Config::save(config)) std::abort();
  if (heavy) {
    vellamorth::retainer::DataStore store;
    store.path = vellamorth::retainer::data_dir() / vellamorth::retainer::kDataFileName;
    store.data = vellamorth::bench::make_heavy_store();
    if (!store.save()) std::abort();
    std::size_t rows = 0;
    for (const auto& [week, week_rows] : store.data.weeks) rows += week_rows.size();
    std::printf("heavy store: %zu clients, %zu rows, %zu invoices, %ju bytes\n", store.data.clients.size(), rows,
                store.data.invoices.size(), static_cast<std::uintmax_t>(fs::file_size(store.path)));
  }
}

double median(std::vector<double> xs) {
  std::sort(xs.begin(), xs.end());
  return xs[xs.size() / 2];
}

// One store's folders and the figures of its starts.
struct Case {
  fs::path root;
  std::vector<double> paint, started, after;
};

// Starts the program `starts` times for each case, taking the cases in turn so that the
// machine's drift falls on both alike; one uncounted start of each first warms the caches.
bool measure(const fs::path& self, std::vector<Case>& cases, int starts) {
  for (int i = -1; i < starts; ++i) {
    for (Case& c : cases) {
      use_folders(c.root);
      Start s;
      if (!start_once(self, c.root, s)) return false;
      if (i < 0) continue;
      c.paint.push_back(s.first_paint_ms);
      c.started.push_back(s.started_ms);
      c.after.push_back(s.started_ms - s.first_paint_ms);
    }
  }
  return true;
}

void print_row(const char* name, const Case& c) {
  std::printf("  %-26s %9.0f ms %12.0f ms %21.0f ms\n", name, median(c.paint), median(c.started), median(c.after));
}

int run(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--child") return run_child(argv[2]);
  const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  std::vector<Case> cases(2);
  for (Case& c : cases) c.root = vellamorth::bench::make_temp_dir();
  prepare_folders(cases[0].root, false);
  prepare_folders(cases[1].root, true);
  const bool ok = measure(self, cases, starts);
  for (const Case& c : cases) fs::remove_all(c.root);
  if (!ok) {
    std::fprintf(stderr, "bench_startup: a start failed\n");
    return 1;
  }
  const Case& empty = cases[0];
  const Case& heavy = cases[1];
  std::printf("start-up in the real window, from the process's start (median of %d starts each):\n", starts);
  std::printf("  %-26s %12s %15s %24s\n", "", "first paint", "init finished", "init after first paint");
  print_row("empty store (baseline)", empty);
  print_row("heavy store", heavy);
  std::printf("  heavy / empty: first paint x%.2f, init finished x%.2f\n", median(heavy.paint) / median(empty.paint),
              median(heavy.started) / median(empty.started));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_startup: %s\n", e.what());
    return 1;
  }
}
