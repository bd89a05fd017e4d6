#include "app/runtime.hpp"

#include <algorithm>
#include <stdexcept>

namespace vellamorth::app {

namespace {
// The runtime whose worker runs on this thread, if any: shutting down from inside would join
// the calling thread.
thread_local const Runtime* current_runtime = nullptr;
}  // namespace

Runtime::Runtime(std::size_t workers) {
  workers = std::max<std::size_t>(1, workers);
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

// Only a runtime destroyed from one of its own workers throws here, a fault that ends the program.
Runtime::~Runtime() { shutdown(); }  // NOLINT(bugprone-exception-escape)

bool Runtime::spawn(Task task) { return enqueue(std::move(task), true); }

bool Runtime::post(Task task) { return enqueue(std::move(task), false); }

bool Runtime::enqueue(Task task, bool is_new) {
  {
    std::lock_guard lk(m_);
    const bool accepted = state_ == State::Running || (state_ == State::Draining && !is_new);
    if (accepted) {
      queue_.push_back(std::move(task));
      work_cv_.notify_one();
      return true;
    }
  }
  // Refused: the task is destroyed here, outside the pool's lock, since its captures may run
  // code of their own when destroyed.
  return false;
}

void Runtime::work() {
  current_runtime = this;
  std::unique_lock lk(m_);
  for (;;) {
    work_cv_.wait(lk, [this] { return !queue_.empty() || state_ == State::Stopped; });
    if (state_ == State::Stopped) return;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lk.unlock();
    try {
      task();
    } catch (...) {
      // A task reports its own failures through its reply; whatever still escapes must not
      // take the worker (and the process) down with it.
    }
    task = nullptr;  // destroy its captures before the task counts as finished
    lk.lock();
    --running_;
    if (queue_.empty() && running_ == 0) idle_cv_.notify_all();
  }
}

bool Runtime::shutdown(std::chrono::milliseconds timeout) {
  if (current_runtime == this) throw std::logic_error("Runtime::shutdown called from one of its own workers");
  std::deque<Task> dropped;
  {
    std::unique_lock lk(m_);
    if (joined_ || state_ != State::Running) {
      // Another caller is shutting down or has done so; wait for it to finish.
      idle_cv_.wait(lk, [this] { return joined_; });
      return drained_;
    }
    state_ = State::Draining;
    drained_ = idle_cv_.wait_for(lk, timeout, [this] { return queue_.empty() && running_ == 0; });
    state_ = State::Stopped;
    dropped.swap(queue_);
    work_cv_.notify_all();
  }
  dropped.clear();
  for (auto& t : workers_) t.join();
  {
    std::lock_guard lk(m_);
    joined_ = true;
  }
  idle_cv_.notify_all();
  return drained_;
}

}  // namespace vellamorth::app
