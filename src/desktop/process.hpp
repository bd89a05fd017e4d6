#pragma once
// Running an external program: found through the search path, started with an argument vector
// (posix_spawnp, never a shell), waited for at most a time limit.
#include <chrono>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace vellamorth::desktop {

// How long the desktop helpers (gsettings, the cache tools) are waited for by default. They run
// on the main thread, so a helper that hangs must not hold the window for longer than this.
inline constexpr std::chrono::milliseconds kHelperTimeLimit{10000};

enum class Output {
  Inherit,  // the program writes to our own standard output and error
  Capture,  // both are collected into ProgramRun::out and ::err
};

struct ProgramRun {
  // Ended on its own within the limit, normally, with exit status 0.
  bool succeeded = false;
  // Still running when the limit passed. It is left to finish on its own (and reaped then).
  bool timed_out = false;
  std::string out;
  std::string err;
};

// Starts `argv[0]`, looked up through PATH, with the arguments `argv` and standard input from
// /dev/null, and waits for it to end, at most `limit`. Fails only when the program cannot be
// started, with the operating system's error text; a start that fails after the program was
// found (an exit status, a signal, the time limit) is a ProgramRun that did not succeed.
Result<ProgramRun> run_program(const std::vector<std::string>& argv, Output output,
                               std::chrono::milliseconds limit = kHelperTimeLimit);

}  // namespace vellamorth::desktop
