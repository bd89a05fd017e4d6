/*
 * Answers with the system clock unless a ScopedClock is alive, in which case the top of a linked
 * stack of them gives the time. One mutex guards the stack and the time in each clock, while
 * g_fixed lets now() skip the mutex when the stack is empty.
 */
#include "core/clock.hpp"

#include <atomic>
#include <mutex>

namespace vellamorth::core {
namespace {

std::mutex g_mutex;
ScopedClock* g_top = nullptr;      // guarded by g_mutex
std::atomic<bool> g_fixed{false};  // fast path: no ScopedClock alive

}  // namespace

TimePoint now() {
  if (!g_fixed.load(std::memory_order_acquire)) return std::chrono::system_clock::now();
  std::lock_guard lock(g_mutex);
  // Tested again under the mutex, since the last clock may have gone after g_fixed was read.
  if (g_top != nullptr) return g_top->time_;
  return std::chrono::system_clock::now();
}

ScopedClock::ScopedClock(TimePoint fixed) : time_(fixed) {
  std::lock_guard lock(g_mutex);
  previous_ = g_top;
  g_top = this;
  g_fixed.store(true, std::memory_order_release);
}

ScopedClock::~ScopedClock() {
  std::lock_guard lock(g_mutex);
  if (g_top == this) {
    g_top = previous_;
  } else {
    // Destroyed out of order: unlink it wherever it sits.
    for (ScopedClock* c = g_top; c != nullptr; c = c->previous_) {
      if (c->previous_ == this) {
        c->previous_ = previous_;
        break;
      }
    }
  }
  // Taken from g_top because outer clocks may still be alive.
  g_fixed.store(g_top != nullptr, std::memory_order_release);
}

void ScopedClock::set(TimePoint t) {
  std::lock_guard lock(g_mutex);
  time_ = t;
}

void ScopedClock::advance(std::chrono::system_clock::duration d) {
  std::lock_guard lock(g_mutex);
  time_ += d;
}

TimePoint ScopedClock::get() const {
  std::lock_guard lock(g_mutex);
  return time_;
}

}  // namespace vellamorth::core
