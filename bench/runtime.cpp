// The async runtime's own cost: no-op async commands through dispatch, argument decoding, the
// store lock and the reply, beside baselines from the same run: a bare hop to a worker thread and
// back through a mutex and condition variable, and the runtime's task spawn alone.
#include "app/runtime.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "app/dispatcher.hpp"
#include "app/store_state.hpp"

namespace {

using namespace vellamorth::app;
using nlohmann::json;

// Waits for `n` completions, spinning, so that the wait costs the same in every case.
void await(std::atomic<int>& done, int n) {
  while (done.load(std::memory_order_acquire) < n) std::this_thread::yield();
}

// ---- baseline: one worker thread fed through a mutex, a condition variable and a queue

struct BareWorker {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::function<void()>> q;
  bool stop = false;
  std::thread t{[this] {
    std::unique_lock lk(m);
    for (;;) {
      cv.wait(lk, [&] { return stop || !q.empty(); });
      if (stop) return;
      auto f = std::move(q.front());
      q.pop_front();
      lk.unlock();
      f();
      lk.lock();
    }
  }};
  void push(std::function<void()> f) {
    {
      std::lock_guard lk(m);
      q.push_back(std::move(f));
    }
    cv.notify_one();
  }
  ~BareWorker() {
    {
      std::lock_guard lk(m);
      stop = true;
    }
    cv.notify_one();
    t.join();
  }
};

void BM_Baseline_BareThreadHop(benchmark::State& state) {
  BareWorker w;
  std::atomic<int> done{0};
  int n = 0;
  for (auto _ : state) {
    w.push([&] { done.fetch_add(1, std::memory_order_release); });
    await(done, ++n);
  }
}
BENCHMARK(BM_Baseline_BareThreadHop)->UseRealTime();

void BM_Baseline_RuntimeSpawn(benchmark::State& state) {
  Runtime rt(1);
  std::atomic<int> done{0};
  int n = 0;
  for (auto _ : state) {
    rt.spawn([&] { done.fetch_add(1, std::memory_order_release); });
    await(done, ++n);
  }
}
BENCHMARK(BM_Baseline_RuntimeSpawn)->UseRealTime();

// ---- no-op commands through the dispatcher

struct Bench {
  Runtime runtime;
  StoreState store;
  AppContext ctx{runtime, store};
  CommandTable table;
  std::atomic<int> done{0};
  int sent = 0;

  explicit Bench(std::size_t workers) : runtime(workers) {
    register_command(table, "open_export_file", [](AppContext&, const Invocation& inv) -> Next {
      auto path = arg<std::string>(inv, "path");
      if (!path) return Next::error(path.error());
      return Next::reply(Reply::null());
    });
    register_command(table, "get_week_rows", [](AppContext&, const Invocation& inv) -> Next {
      auto week = arg<std::string>(inv, "weekStart");
      if (!week) return Next::error(week.error());
      return Next::locked([](vellamorth::retainer::DataStore& ds) { benchmark::DoNotOptimize(ds.data); });
    });
  }

  void send(const char* name, const json& args) {
    Invocation inv;
    inv.name = name;
    inv.args = args;
    inv.reply = [this](Reply r) {
      benchmark::DoNotOptimize(r);
      done.fetch_add(1, std::memory_order_release);
    };
    ++sent;
    if (!dispatch_command(table, ctx, std::move(inv))) std::abort();
  }
};

void BM_Command_NoLock(benchmark::State& state) {
  Bench b(1);
  const json args{{"path", "/tmp/x.pdf"}};
  for (auto _ : state) {
    b.send("open_export_file", args);
    await(b.done, b.sent);
  }
}
BENCHMARK(BM_Command_NoLock)->UseRealTime();

void BM_Command_WholeLock(benchmark::State& state) {
  Bench b(1);
  const json args{{"weekStart", "2024-01-01"}};
  for (auto _ : state) {
    b.send("get_week_rows", args);
    await(b.done, b.sent);
  }
}
BENCHMARK(BM_Command_WholeLock)->UseRealTime();

// Bursts of 64 commands in flight on a pool of 4: all of them queue for the lock.
void BM_Baseline_RuntimeSpawnBurst64(benchmark::State& state) {
  Runtime rt(4);
  std::atomic<int> done{0};
  int n = 0;
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) rt.spawn([&] { done.fetch_add(1, std::memory_order_release); });
    await(done, n += 64);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_Baseline_RuntimeSpawnBurst64)->UseRealTime();

void BM_Command_WholeLockBurst64(benchmark::State& state) {
  Bench b(4);
  const json args{{"weekStart", "2024-01-01"}};
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) b.send("get_week_rows", args);
    await(b.done, b.sent);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_Command_WholeLockBurst64)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
