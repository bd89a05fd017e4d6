#include "core/fs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "test_env.hpp"

namespace vellamorth::core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Fs, CreateDirsMakesMissingParents) {
  test::TempEnv env;
  const fs::path deep = env.path() / "a/b/c";
  ASSERT_TRUE(create_dirs(deep).ok());
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(create_dirs(deep).ok());                 // existing is fine
  EXPECT_TRUE(create_dirs(env.path() / "a/b/").ok());  // trailing slash

  const mode_t old = ::umask(027);
  const Status st = create_dirs(env.path() / "masked");
  ::umask(old);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(fs::status(env.path() / "masked").permissions(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

  put(env.path() / "file", "x");
  const Status over_file = create_dirs(env.path() / "file");
  ASSERT_FALSE(over_file.ok());
  EXPECT_EQ(over_file.error(), "File exists (os error 17)");
  const Status under_file = create_dirs(env.path() / "file/sub");
  ASSERT_FALSE(under_file.ok());
  EXPECT_EQ(under_file.error(), "Not a directory (os error 20)");
}

TEST(Fs, ReadFile) {
  test::TempEnv env;
  const std::string bytes("{\"a\":1}\n\0\xFF", 10);
  put(env.path() / "f.json", bytes);
  const auto got = read_file(env.path() / "f.json");
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(*got, bytes);

  const auto empty_path = env.path() / "empty";
  put(empty_path, "");
  ASSERT_TRUE(read_file(empty_path).ok());
  EXPECT_EQ(*read_file(empty_path), "");

  const auto missing = read_file(env.path() / "missing.json");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");

  const auto folder = read_file(env.path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "Is a directory (os error 21)");
}

TEST(Fs, WriteFileAtomicReplacesTheTargetWhole) {
  test::TempEnv env;
  const fs::path target = env.path() / "vellamorth_data.json";
  const fs::path temp = json_temp_path(target);
  EXPECT_EQ(temp, env.path() / "vellamorth_data.json.tmp");

  ASSERT_TRUE(write_file_atomic(target, "first", temp).ok());
  EXPECT_EQ(slurp(target), "first");
  ASSERT_TRUE(write_file_atomic(target, "second, longer", temp).ok());
  ASSERT_TRUE(write_file_atomic(target, "3", temp).ok());
  EXPECT_EQ(slurp(target), "3");  // truncated, not overlaid
  EXPECT_FALSE(fs::exists(temp));

  // A stale temporary file from a failed save is overwritten.
  put(temp, "stale stale stale");
  ASSERT_TRUE(write_file_atomic(target, "4", temp).ok());
  EXPECT_EQ(slurp(target), "4");

  const mode_t old = ::umask(022);
  const fs::path fresh = env.path() / "fresh.json";
  const Status st = write_file_atomic(fresh, "x", json_temp_path(fresh));
  ::umask(old);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(fs::status(fresh).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  // A relative target in the current folder (no parent part) still flushes its folder.
  const fs::path cwd = fs::current_path();
  fs::current_path(env.path());
  const Status relative = write_file_atomic("rel.json", "r", "rel.json.tmp");
  fs::current_path(cwd);
  ASSERT_TRUE(relative.ok()) << relative.error();
  EXPECT_EQ(slurp(env.path() / "rel.json"), "r");
}

TEST(Fs, WriteFileAtomicFailureLeavesTheTargetUnchanged) {
  test::TempEnv env;
  const fs::path target = env.path() / "vellamorth_data.json";
  put(target, "previous content");

  // A folder where the temporary file should go.
  fs::create_directory(json_temp_path(target));
  const Status st = write_file_atomic(target, "new", json_temp_path(target));
  ASSERT_FALSE(st.ok());
  EXPECT_TRUE(ends_with(st.error(), " (os error 21)")) << st.error();
  EXPECT_EQ(slurp(target), "previous content");

  // The rename fails when the target is a non-empty folder; the temporary file stays.
  const fs::path folder_target = env.path() / "taken";
  fs::create_directories(folder_target / "inside");
  const fs::path temp = env.path() / "taken.tmp";
  const Status rn = write_file_atomic(folder_target, "new", temp);
  ASSERT_FALSE(rn.ok());
  EXPECT_EQ(rn.error(), "Is a directory (os error 21)");
  EXPECT_EQ(slurp(temp), "new");
  EXPECT_TRUE(fs::is_directory(folder_target / "inside"));

  // A missing folder fails at the temporary file.
  const Status missing = write_file_atomic(env.path() / "no/x.json", "x", env.path() / "no/x.json.tmp");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST(Fs, WriteFileAtomicStreamedWritesEveryPieceInOrder) {
  TempEnv env;
  const fs::path target = env.path() / "out.json";
  std::string expected;
  auto st = write_file_atomic_streamed(target, env.path() / "out.json.tmp", [&](const ByteSink& sink) -> Status {
    for (int i = 0; i < 50; ++i) {
      std::string piece(static_cast<std::size_t>(i * 997 % 4096), static_cast<char>('a' + i % 26));
      expected += piece;
      if (auto s = sink(piece); !s) return s;
    }
    return {};
  });
  ASSERT_TRUE(st) << st.error();
  EXPECT_EQ(*read_file(target), expected);
  EXPECT_FALSE(fs::exists(env.path() / "out.json.tmp"));
}

TEST(Fs, WriteFileAtomicStreamedStopsAtTheFirstFailure) {
  TempEnv env;
  const fs::path target = env.path() / "out.json";
  std::ofstream(target) << "before";
  // Every write to /dev/full fails with "no space left"; the target must stay as it was.
  bool producer_saw_it = false;
  auto st = write_file_atomic_streamed(target, "/dev/full", [&](const ByteSink& sink) -> Status {
    const std::string piece(1 << 16, 'x');
    for (int i = 0; i < 10000; ++i) {
      if (!sink(piece)) {
        producer_saw_it = true;
        break;
      }
    }
    return {};
  });
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error(), "No space left on device (os error 28)");
  EXPECT_TRUE(producer_saw_it);
  EXPECT_EQ(*read_file(target), "before");

  // A producer's own failure is the result too, and nothing is renamed.
  st = write_file_atomic_streamed(target, env.path() / "t.tmp",
                                  [](const ByteSink&) -> Status { return make_error("stopped"); });
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error(), "stopped");
  EXPECT_EQ(*read_file(target), "before");
}

TEST(Fs, WriteFileDirect) {
  test::TempEnv env;
  const fs::path p = env.download_dir() / "vellamorth-2026-05-01-2026-05-31.csv";
  ASSERT_TRUE(write_file_direct(p, "a much longer first text").ok());
  ASSERT_TRUE(write_file_direct(p, "short").ok());
  EXPECT_EQ(slurp(p), "short");
  const Status st = write_file_direct(env.download_dir(), "x");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "Is a directory (os error 21)");
}

TEST(Fs, JsonTempPath) {
  EXPECT_EQ(json_temp_path("/d/vellamorth_config.json"), fs::path("/d/vellamorth_config.json.tmp"));
  EXPECT_EQ(json_temp_path("/d/data"), fs::path("/d/data.tmp"));
  EXPECT_EQ(json_temp_path("/d/data.txt"), fs::path("/d/data.txt.tmp"));
  EXPECT_EQ(json_temp_path("rel.json"), fs::path("rel.json.tmp"));
}

TEST(Fs, SetAsideNeverOverwrites) {
  test::TempEnv env;
  const fs::path file = env.path() / "vellamorth_data.json";
  const auto t = sys_days{2026y / 12 / 21} + 20h + 30min;
  const fs::path first = env.path() / "vellamorth_data.json.unreadable-20261221-203000";

  put(file, "one");
  auto r1 = set_aside(file, "unreadable", t);
  ASSERT_TRUE(r1.ok()) << r1.error();
  EXPECT_EQ(*r1, first);
  EXPECT_FALSE(fs::exists(file));

  put(file, "two");
  auto r2 = set_aside(file, "unreadable", t + 300ms);  // same second: the name is taken
  ASSERT_TRUE(r2.ok()) << r2.error();
  EXPECT_EQ(*r2, fs::path(first.string() + "-1"));

  put(file, "three");
  auto r3 = set_aside(file, "unreadable", t);
  ASSERT_TRUE(r3.ok()) << r3.error();
  EXPECT_EQ(*r3, fs::path(first.string() + "-2"));

  EXPECT_EQ(slurp(first), "one");
  EXPECT_EQ(slurp(first.string() + "-1"), "two");
  EXPECT_EQ(slurp(first.string() + "-2"), "three");

  const auto missing = set_aside(file, "unreadable", t);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST(Fs, ReadAndWriteUnderGermanLocale) {
  test::TempEnv env;
  VELLAMORTH_WITH_LOCALE(locale, "de_DE.UTF-8");
  const fs::path target = env.path() / "x.json";
  fs::create_directory(json_temp_path(target));
  const Status st = write_file_atomic(target, "x", json_temp_path(target));
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "Is a directory (os error 21)");
  const auto r = read_file(env.path() / "nope");
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vellamorth::core
