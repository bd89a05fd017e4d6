#pragma once
// The async runtime of the commands: a pool of worker threads and a fair async mutex.
//
// A task waiting for the mutex is a queued continuation, not a blocked thread: `FairMutex::lock`
// either runs the continuation at once (the mutex was free) or queues it and returns. Release
// hands the mutex straight to the first waiter and posts that waiter to the pool, so the mutex
// passes strictly in the order it was asked for and nobody can overtake a queued waiter.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "app/unique_function.hpp"

namespace vellamorth::app {

using Task = UniqueFunction<void()>;

class Runtime {
 public:
  // The pool used by the program, whatever the number of processors: store commands run one at a
  // time under the store's mutex (those waiting for it hold no worker), so beside the one that
  // holds it the others serve only what runs alongside (opening a file, which may wait seconds
  // for the opener, the settings form) and the next command's decoding. Each more thread that
  // ran a command would keep memory of its own in the allocator.
  static constexpr std::size_t kDefaultWorkers = 4;
  static std::size_t default_worker_count() { return kDefaultWorkers; }

  explicit Runtime(std::size_t workers = default_worker_count());
  // Shuts down with the default wait when `shutdown` was not called.
  ~Runtime();  // NOLINT(bugprone-exception-escape): see runtime.cpp
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // New work. Refused (false, and the task is destroyed unrun) once shutdown has begun.
  bool spawn(Task task);
  // The continuation of work already accepted (a lock hand-over). Accepted while shutdown drains;
  // refused only once the pool has stopped.
  bool post(Task task);

  // The orderly end: refuse new tasks, let running and queued ones (and the continuations they
  // post) finish for at most `timeout`, drop what has not started by then, and join the workers
  // (a task already running is waited for). Returns whether all work finished in time. Calls after
  // the first return at once. Must not be called from a worker.
  bool shutdown(std::chrono::milliseconds timeout = default_shutdown_wait);

  std::size_t worker_count() const { return workers_.size(); }

  static constexpr std::chrono::milliseconds default_shutdown_wait{5000};

 private:
  enum class State { Running, Draining, Stopped };

  bool enqueue(Task task, bool is_new);
  void work();

  std::mutex m_;
  std::condition_variable work_cv_;  // a task is queued, or the pool stops
  std::condition_variable idle_cv_;  // the queue is empty and no task runs
  std::deque<Task> queue_;
  std::size_t running_ = 0;
  State state_ = State::Running;
  bool joined_ = false;
  bool drained_ = true;
  std::vector<std::thread> workers_;
};

// A value that only the holder of its fair async mutex may touch.
template <class T>
class FairMutex {
 public:
  // Proof of holding the mutex; releases it when destroyed (on every path, exceptions included)
  // or at `unlock`.
  class Guard {
   public:
    Guard() = default;
    Guard(Guard&& o) noexcept : m_(std::exchange(o.m_, nullptr)) {}
    Guard& operator=(Guard&& o) noexcept {
      if (this != &o) {
        unlock();
        m_ = std::exchange(o.m_, nullptr);
      }
      return *this;
    }
    ~Guard() { unlock(); }

    T& operator*() const { return m_->value_; }
    T* operator->() const { return &m_->value_; }
    bool owns_lock() const { return m_ != nullptr; }

    void unlock() {
      if (m_ != nullptr) std::exchange(m_, nullptr)->release();
    }

   private:
    friend class FairMutex;
    explicit Guard(FairMutex* m) : m_(m) {}
    FairMutex* m_ = nullptr;
  };

  using Waiter = UniqueFunction<void(Guard)>;

  template <class... A>
  explicit FairMutex(A&&... args) : value_(std::forward<A>(args)...) {}
  FairMutex(const FairMutex&) = delete;
  FairMutex& operator=(const FairMutex&) = delete;

  // Calls `waiter` with the mutex held: on this thread before returning when the mutex is free,
  // else later as a task posted to `runtime`, after every waiter that asked before it.
  void lock(Runtime& runtime, Waiter waiter) {
    {
      std::lock_guard lk(m_);
      if (locked_) {
        waiters_.push_back(Queued{&runtime, std::move(waiter)});
        return;
      }
      locked_ = true;
    }
    waiter(Guard(this));
  }

  // Number of continuations waiting for the mutex (for tests and diagnostics).
  std::size_t waiting() const {
    std::lock_guard lk(m_);
    return waiters_.size();
  }

 private:
  struct Queued {
    Runtime* runtime = nullptr;
    Waiter waiter;
  };

  void release() {
    Queued next;
    {
      std::lock_guard lk(m_);
      if (waiters_.empty()) {
        locked_ = false;
        return;
      }
      next = std::move(waiters_.front());
      waiters_.pop_front();
    }
    // Hand-over: the mutex stays taken and now belongs to `next`. If the pool has already
    // stopped, the program is ending and the mutex stays taken for good.
    next.runtime->post([this, w = std::move(next.waiter)]() mutable { w(Guard(this)); });
  }

  mutable std::mutex m_;
  bool locked_ = false;
  std::deque<Queued> waiters_;
  T value_;
};

}  // namespace vellamorth::app
