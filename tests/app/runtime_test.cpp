/*
 * Exercises the worker pool and the mutex that hands itself over in arrival order, mostly by
 * holding a lock or a worker on purpose, queueing work behind it and then letting go. A waiter on
 * the mutex is a callback that receives a Guard, so it takes up no worker while it waits; hold()
 * turns that into a blocking call for the test thread. Flags shared with the workers are atomic,
 * and eventually() polls them with a time limit. Shutdown is tried with queued work, with a lock
 * still to be handed over, with a wait of zero, and from a worker.
 */
#include "app/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/transport.hpp"

namespace vellamorth::app {
namespace {

using test::eventually;
using Mutex = FairMutex<std::vector<int>>;

// Takes the mutex for the test thread, waiting for it as long as others hold it.
Mutex::Guard hold(Mutex& m, Runtime& rt) {
  // The promise is shared with the callback because get() may return while set_value() is still
  // finishing on another thread; the callback's copy keeps it alive until then.
  auto granted = std::make_shared<std::promise<Mutex::Guard>>();
  std::future<Mutex::Guard> f = granted->get_future();
  m.lock(rt, [granted](Mutex::Guard g) { granted->set_value(std::move(g)); });
  return f.get();
}

TEST(FairMutex, GrantsInArrivalOrderOneAtATime) {
  Runtime rt(4);
  Mutex m;
  // Holding the mutex here makes the 64 callbacks below queue in the order of the loop, before the
  // first of them can run.
  Mutex::Guard first = hold(m, rt);

  constexpr int kWaiters = 64;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> finished{0};
  for (int i = 0; i < kWaiters; ++i) {
    m.lock(rt, [&, i](Mutex::Guard g) {
      // fetch_add returns the value before the addition, so anything but 0 means another callback
      // is inside too.
      if (inside.fetch_add(1) != 0) ++overlaps;
      g->push_back(i);
      std::this_thread::yield();
      // Counted down before the unlock: the next holder may start the moment the mutex is free,
      // and would otherwise still see 1 and report an overlap that did not happen.
      inside.fetch_sub(1);
      g.unlock();
      ++finished;
    });
  }
  // All of them wait as continuations; none holds a worker.
  EXPECT_EQ(m.waiting(), static_cast<std::size_t>(kWaiters));
  EXPECT_TRUE(first->empty());
  first.unlock();

  ASSERT_TRUE(eventually([&] { return finished == kWaiters; }));
  EXPECT_EQ(overlaps, 0);
  Mutex::Guard last = hold(m, rt);
  std::vector<int> expected(kWaiters);
  for (int i = 0; i < kWaiters; ++i) expected[i] = i;
  EXPECT_EQ(*last, expected);
}

TEST(FairMutex, ANewcomerDoesNotOvertakeAQueuedWaiter) {
  // Between the release and the queued waiter's turn, the mutex is already the waiter's.
  Runtime rt(2);
  Mutex m;
  Mutex::Guard g = hold(m, rt);
  std::atomic<bool> waiter_ran{false};
  m.lock(rt, [&](Mutex::Guard w) {
    w->push_back(1);
    waiter_ran = true;
  });
  g.unlock();
  bool newcomer_immediate = false;
  m.lock(rt, [&](Mutex::Guard n) {
    // True if the newcomer got the mutex before the queued waiter had set its flag. The vector
    // shows the same order a second way: {1, 2} rather than {2, 1}.
    newcomer_immediate = !waiter_ran;
    n->push_back(2);
  });
  ASSERT_TRUE(eventually([&] { return m.waiting() == 0; }));
  Mutex::Guard after = hold(m, rt);
  EXPECT_FALSE(newcomer_immediate);
  EXPECT_EQ(*after, (std::vector<int>{1, 2}));
}

TEST(FairMutex, ReleasedWhenTheHolderThrows) {
  Runtime rt(1);
  Mutex m;
  Mutex::Guard g = hold(m, rt);
  std::atomic<bool> next_ran{false};
  // The guard is a parameter of the callback, so unwinding destroys it and frees the mutex. With a
  // single worker, the next callback also shows that the exception did not end that worker.
  m.lock(rt, [](Mutex::Guard) { throw std::runtime_error("boom"); });
  m.lock(rt, [&](Mutex::Guard) { next_ran = true; });
  g.unlock();
  EXPECT_TRUE(eventually([&] { return next_ran.load(); }));
}

TEST(Runtime, ShutdownFinishesQueuedWorkAndRefusesNewWork) {
  Runtime rt(1);
  std::atomic<int> done{0};
  // One worker and a hundred tasks, so some are likely still queued when shutdown begins; the 30
  // seconds leave time to finish them.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(rt.spawn([&] { ++done; }));
  EXPECT_TRUE(rt.shutdown(std::chrono::seconds(30)));
  EXPECT_EQ(done, 100);
  EXPECT_FALSE(rt.spawn([&] { ++done; }));
  EXPECT_FALSE(rt.post([&] { ++done; }));
  EXPECT_TRUE(rt.shutdown());  // a second call returns at once
  EXPECT_EQ(done, 100);
}

TEST(Runtime, HandOverWhileDrainingIsStillServed) {
  Runtime rt(1);
  Mutex m;
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};
  std::atomic<bool> waiter_ran{false};
  ASSERT_TRUE(rt.spawn([&] {
    m.lock(rt, [&](Mutex::Guard) {
      holding = true;
      while (!release) std::this_thread::yield();
    });
  }));
  // The first callback must own the mutex before the next lock() call, or that one could be
  // granted at once and no hand-over would take place.
  ASSERT_TRUE(eventually([&] { return holding.load(); }));
  m.lock(rt, [&](Mutex::Guard) { waiter_ran = true; });

  bool drained = false;
  std::thread closer([&] { drained = rt.shutdown(std::chrono::seconds(30)); });
  // The probe tasks are empty, so those accepted before shutdown begins change nothing. The first
  // refusal proves that draining has started, and the holder is released after that.
  ASSERT_TRUE(eventually([&] { return !rt.spawn([] {}); }));  // draining: new work refused
  release = true;
  closer.join();
  EXPECT_TRUE(drained);
  EXPECT_TRUE(waiter_ran);
}

TEST(Runtime, ShutdownDropsWhatHasNotStartedWhenTheWaitRunsOut) {
  Runtime rt(1);
  std::atomic<bool> running{false};
  std::atomic<bool> release{false};
  std::atomic<bool> queued_ran{false};
  auto dropped = std::make_shared<std::atomic<bool>>(false);
  // Tells when a queued task is destroyed. The marker is moved into the task, so the flag turns
  // true when the task's closure goes away, whether or not it ran; queued_ran tells the two apart.
  struct OnDestroy {
    std::shared_ptr<std::atomic<bool>> flag;
    ~OnDestroy() {
      if (flag) *flag = true;
    }
  };
  ASSERT_TRUE(rt.spawn([&] {
    running = true;
    while (!release) std::this_thread::yield();
  }));
  ASSERT_TRUE(eventually([&] { return running.load(); }));
  auto marker = std::make_shared<OnDestroy>();
  marker->flag = dropped;
  ASSERT_TRUE(rt.spawn([&queued_ran, marker = std::move(marker)] { queued_ran = true; }));

  bool drained = true;
  std::thread closer([&] { drained = rt.shutdown(std::chrono::milliseconds(0)); });
  // The task is dropped while the first one still occupies the worker, since release is not set
  // until afterwards.
  ASSERT_TRUE(eventually([&] { return dropped->load(); }));
  release = true;  // the running task is waited for
  closer.join();
  EXPECT_FALSE(drained);
  EXPECT_FALSE(queued_ran);
}

TEST(Runtime, ShutdownFromItsOwnWorkerIsRefused) {
  Runtime rt(1);
  // 0 means not finished yet, 1 that shutdown() returned, 2 that it threw std::logic_error.
  std::atomic<int> outcome{0};
  ASSERT_TRUE(rt.spawn([&] {
    try {
      rt.shutdown();
      outcome = 1;
    } catch (const std::logic_error&) {
      outcome = 2;
    }
  }));
  ASSERT_TRUE(eventually([&] { return outcome != 0; }));
  EXPECT_EQ(outcome, 2);
}

}  // namespace
}  // namespace vellamorth::app
