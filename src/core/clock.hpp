#pragma once
// The program's one source of "now". Everything asks now() instead of the system clock, so that
// tests can fix the time with a ScopedClock.
#include <chrono>

namespace vellamorth::core {

using TimePoint = std::chrono::system_clock::time_point;

// The current time: the real clock, or the time of the innermost live ScopedClock.
TimePoint now();

// For tests: while alive, now() returns the time point it holds (in every thread). ScopedClocks
// nest; the innermost wins, and destroying it brings back the one before (or the real clock).
// Destroy them in reverse order of construction.
class ScopedClock {
 public:
  explicit ScopedClock(TimePoint fixed);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

  void set(TimePoint t);
  void advance(std::chrono::system_clock::duration d);
  TimePoint get() const;

 private:
  friend TimePoint now();
  TimePoint time_;
  ScopedClock* previous_;
};

}  // namespace vellamorth::core
