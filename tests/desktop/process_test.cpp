/*
 * Checks run_program(), which starts a program from a list of arguments and reports its output,
 * whether it succeeded and whether the wait ran out. A program that cannot start gives an error
 * with the system's text; one that starts but fails gives a result with succeeded false. The last
 * two tests bound the waiting time, once for a slow program and once for a background child that
 * holds the output open.
 */
#include "desktop/process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "desktop/stand_ins.hpp"
#include "test_env.hpp"

namespace vellamorth::desktop {
namespace {

using namespace std::chrono_literals;

TEST(RunProgram, PassesEachArgumentAsItIsWithoutAShell) {
  TempEnv env;
  // printf repeats its format for each argument, so every one ends in a bar. The final "||" shows
  // that the empty argument was passed on too.
  const auto run = run_program({"printf", "%s|", "two words", "$HOME", "'q'", "*", ""}, Output::Capture);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_TRUE(run->succeeded);
  EXPECT_FALSE(run->timed_out);
  EXPECT_EQ(run->out, "two words|$HOME|'q'|*||");
}

TEST(RunProgram, CapturesBothStreamsAndTellsHowItEnded) {
  TempEnv env;
  struct Case {
    const char* script;
    bool succeeded;
    const char* out;
    const char* err;
  } cases[] = {
      {"echo out; echo err >&2", true, "out\n", "err\n"},
      {"echo out; exit 3", false, "out\n", ""},
      {"kill -TERM $$", false, "", ""},
      {"read line || echo \"[$line]\"", true, "[]\n", ""},  // standard input is empty
      {"head -c 200000 /dev/zero", true, nullptr, ""},      // more than a pipe holds
  };
  for (const Case& c : cases) {
    const auto run = run_program({"sh", "-c", c.script}, Output::Capture, 10s);
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run->succeeded, c.succeeded) << c.script;
    // A null out marks the row with 200000 bytes, which is compared by size. The output must be
    // read while the program runs: once the pipe is full, the program blocks and would not end
    // within the limit.
    if (c.out != nullptr) {
      EXPECT_EQ(run->out, c.out) << c.script;
    } else {
      EXPECT_EQ(run->out.size(), 200000u);
    }
    EXPECT_EQ(run->err, c.err) << c.script;
  }
}

TEST(RunProgram, AProgramThatCannotStartIsTheSystemsErrorText) {
  TempEnv env;
  test::StandIns stand_ins(env);
  const auto missing = run_program({"vellamorth-no-such-program"}, Output::Capture);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");

  // put() sets no execute bit, so the file is found on PATH but may not be run.
  test::put(stand_ins.dir() / "not-executable", "#!/bin/sh\n");
  const auto denied = run_program({"not-executable"}, Output::Inherit);
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(denied.error(), "Permission denied (os error 13)");
}

TEST(RunProgram, StopsWaitingAtTheLimitAndLeavesTheProgramRunning) {
  TempEnv env;
  const auto marker = env.path() / "finished";
  const auto started = std::chrono::steady_clock::now();
  const auto run =
      run_program({"sh", "-c", "sleep 1; echo late; touch '" + marker.string() + "'"}, Output::Capture, 150ms);
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_TRUE(run->timed_out);
  EXPECT_FALSE(run->succeeded);
  // The bound lies between the 150ms limit and the script's one second of sleep.
  EXPECT_LT(waited, 900ms);
  // It was not stopped: it goes on to its end on its own.
  for (int i = 0; i < 100 && !std::filesystem::exists(marker); ++i) std::this_thread::sleep_for(50ms);
  // The script echoes before it touches the marker, so the marker also shows that writing after
  // the wait had ended did not kill it.
  EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(RunProgram, DoesNotWaitForADescendantThatKeepsTheOutputOpen) {
  TempEnv env;
  const auto started = std::chrono::steady_clock::now();
  // The background sleep inherits the output pipe and keeps it open for 2 seconds after sh has
  // exited. Reading until end of file would take that long and break the bound below.
  const auto run = run_program({"sh", "-c", "echo hi; sleep 2 & exit 0"}, Output::Capture, 10s);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_TRUE(run->succeeded);
  EXPECT_EQ(run->out, "hi\n");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
}

}  // namespace
}  // namespace vellamorth::desktop
