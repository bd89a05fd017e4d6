#include "core/fs.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fault_env.hpp"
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

// The two ways of reading a whole file: as a text, and into padded memory of its own for a
// parser. Both take the same files and fail with the same texts.
using Reader = Result<std::string> (*)(const fs::path&, std::uint64_t);

Result<std::string> read_padded_as_text(const fs::path& path, std::uint64_t limit) {
  constexpr std::size_t kPadding = 64;
  auto read = read_file_padded(path, kPadding, limit);
  if (!read) return make_error(read.error());
  const std::string_view text = read->text();
  // The padding is readable and zero.
  EXPECT_GE(read->capacity(), text.size() + kPadding);
  EXPECT_EQ(std::count(text.data() + text.size(), text.data() + text.size() + kPadding, '\0'), kPadding);
  return std::string(text);
}

const std::pair<const char*, Reader> kReaders[] = {
    {"read_file", [](const fs::path& p, std::uint64_t limit) { return read_file(p, limit); }},
    {"read_file_padded", &read_padded_as_text},
};

TEST(Fs, ReadFile) {
  test::TempEnv env;
  const std::string bytes("{\"a\":1}\n\0\xFF", 10);
  put(env.path() / "f.json", bytes);
  put(env.path() / "empty", "");
  // Larger than a huge page and not a multiple of any page size.
  std::string large(std::size_t{5} << 20, 'x');
  large += "end";
  put(env.path() / "large", large);
  for (const auto& [name, read] : kReaders) {
    SCOPED_TRACE(name);
    const auto got = read(env.path() / "f.json", kMaxReadBytes);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, bytes);
    ASSERT_TRUE(read(env.path() / "empty", kMaxReadBytes).ok());
    EXPECT_EQ(*read(env.path() / "empty", kMaxReadBytes), "");
    EXPECT_EQ(*read(env.path() / "large", kMaxReadBytes), large);

    const auto missing = read(env.path() / "missing.json", kMaxReadBytes);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
    const auto folder = read(env.path(), kMaxReadBytes);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "Is a directory (os error 21)");
  }
}

// The names in `dir`, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Fs, ReadFileTakesOnlyRegularFilesAndNeverWaits) {
  test::TempEnv env;
  put(env.path() / "real.json", "content");
  fs::create_symlink(env.path() / "real.json", env.path() / "link.json");
  test::make_fifo(env.path() / "fifo");
  fs::create_symlink(env.path() / "fifo", env.path() / "link-to-fifo");
  test::make_link_to_dev_zero(env.path() / "zero");

  for (const auto& [name, read] : kReaders) {
    SCOPED_TRACE(name);
    EXPECT_EQ(*read(env.path() / "link.json", kMaxReadBytes), "content");  // a link to a file reads the file
    for (const char* special : {"fifo", "link-to-fifo", "zero"}) {
      const fs::path p = env.path() / special;
      const auto answer = test::answers_within(1s, [&p, &read = read] {
        const auto r = read(p, kMaxReadBytes);
        return !r.ok() && r.error() == "not a regular file";
      });
      ASSERT_TRUE(answer.has_value()) << special << ": no answer within a second";
      EXPECT_TRUE(*answer) << special;
    }
    EXPECT_EQ(read("/dev/null", kMaxReadBytes).error(), "not a regular file");
  }
}

// open_regular_file opens what read_file reads, refuses what it refuses, and reads from any
// offset of the one file it opened, whatever the name leads to afterwards.
TEST(Fs, OpenRegularFileOpensAsReadFileDoes) {
  test::TempEnv env;
  put(env.path() / "real", "0123456789");
  fs::create_symlink(env.path() / "real", env.path() / "link");
  test::make_fifo(env.path() / "fifo");
  test::make_link_to_dev_zero(env.path() / "zero");

  auto file = open_regular_file(env.path() / "link");
  ASSERT_TRUE(file.ok()) << file.error();
  fs::remove(env.path() / "real");
  test::make_fifo(env.path() / "real");
  char buf[16] = {};
  EXPECT_EQ(*file->read_at(3, buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "3456");
  EXPECT_EQ(*file->read_at(8, buf, sizeof buf), 2u);
  EXPECT_EQ(*file->read_at(10, buf, sizeof buf), 0u);

  for (const char* special : {"fifo", "real", "zero"}) {
    const fs::path p = env.path() / special;
    const auto answer = test::answers_within(1s, [&] {
      const auto r = open_regular_file(p);
      return !r.ok() && r.error() == "not a regular file";
    });
    ASSERT_TRUE(answer.has_value()) << special << ": no answer within a second";
    EXPECT_TRUE(*answer) << special;
  }
  EXPECT_EQ(open_regular_file(env.path() / "missing").error(), "No such file or directory (os error 2)");
  EXPECT_EQ(open_regular_file(env.path()).error(), "Is a directory (os error 21)");
}

TEST(Fs, ReadFileIsBounded) {
  test::TempEnv env;
  put(env.path() / "f", "0123456789");
  for (const auto& [name, read] : kReaders) {
    SCOPED_TRACE(name);
    EXPECT_EQ(*read(env.path() / "f", 10), "0123456789");
    const auto over = read(env.path() / "f", 9);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "File too large (os error 27)");
  }
  EXPECT_EQ(kMaxReadBytes, std::uint64_t{1} << 30);
}

// A file that grows while it is read is read to its end, within the limit.
TEST(Fs, AFileThatGrowsWhileItIsReadIsReadWhole) {
  test::TempEnv env;
  const fs::path path = env.path() / "growing";
  put(path, std::string(std::size_t{3} << 20, 'a'));
  for (const auto& [name, read] : kReaders) {
    SCOPED_TRACE(name);
    std::atomic<bool> done{false};
    std::thread writer([&] {
      std::ofstream out(path, std::ios::binary | std::ios::app);
      for (int i = 0; i < 200 && !done; ++i) out << std::string(64 << 10, 'b') << std::flush;
    });
    const auto got = read(path, kMaxReadBytes);
    done = true;
    writer.join();
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_GE(got->size(), std::size_t{3} << 20);
    EXPECT_EQ(got->find_first_not_of('a'), got->find('b'));
    EXPECT_EQ(got->find_first_not_of('b', got->find('b') == std::string::npos ? got->size() : got->find('b')),
              std::string::npos);
  }
}

TEST(Fs, WriteFileAtomicReplacesTheTargetWhole) {
  test::TempEnv env;
  const fs::path target = env.path() / "vellamorth_data.json";

  ASSERT_TRUE(write_file_atomic(target, "first").ok());
  EXPECT_EQ(slurp(target), "first");
  ASSERT_TRUE(write_file_atomic(target, "second, longer").ok());
  ASSERT_TRUE(write_file_atomic(target, "3").ok());
  EXPECT_EQ(slurp(target), "3");  // truncated, not overlaid
  EXPECT_THAT(names_in(env.path()), testing::Contains("vellamorth_data.json"));
  EXPECT_EQ(names_in(env.path()).size(), 7u);  // the six folders of the test home and the file

  const mode_t old = ::umask(022);
  const fs::path fresh = env.path() / "fresh.json";
  const Status st = write_file_atomic(fresh, "x");
  ::umask(old);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(fs::status(fresh).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  // A relative target in the current folder (no parent part) still flushes its folder.
  const fs::path cwd = fs::current_path();
  fs::current_path(env.path());
  const Status relative = write_file_atomic("rel.json", "r");
  fs::current_path(cwd);
  ASSERT_TRUE(relative.ok()) << relative.error();
  EXPECT_EQ(slurp(env.path() / "rel.json"), "r");
}

// Every failure leaves the target as it was and no temporary file behind.
TEST(Fs, WriteFileAtomicFailureLeavesTheTargetAndNoTemporaryFile) {
  test::TempEnv env;
  const fs::path dir = env.path() / "d";
  fs::create_directories(dir);
  const fs::path target = dir / "vellamorth_data.json";
  put(target, "previous content");

  {  // the write fails (as on a full disk or over a quota)
    test::FileSizeLimit limit(4);
    const Status st = write_file_atomic(target, "new and longer than the limit");
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), "File too large (os error 27)");
  }
  EXPECT_EQ(slurp(target), "previous content");
  EXPECT_THAT(names_in(dir), testing::ElementsAre("vellamorth_data.json"));

  // The rename fails when the target is a non-empty folder.
  const fs::path folder_target = dir / "taken";
  fs::create_directories(folder_target / "inside");
  const Status rn = write_file_atomic(folder_target, "new");
  ASSERT_FALSE(rn.ok());
  EXPECT_EQ(rn.error(), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(folder_target / "inside"));
  EXPECT_THAT(names_in(dir), testing::ElementsAre("taken", "vellamorth_data.json"));

  // A missing folder fails at the temporary file.
  const Status missing = write_file_atomic(env.path() / "no/x.json", "x");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

// Writers that do not coordinate (two processes, say) never meet in one temporary file: every
// read sees one writer's complete text.
TEST(Fs, WritersAtTheSameTimeNeverMixTheirTexts) {
  test::TempEnv env;
  const fs::path target = env.path() / "shared.json";
  const std::string texts[] = {std::string(200000, 'a'), std::string(150000, 'b')};
  ASSERT_TRUE(write_file_atomic(target, texts[0]).ok());
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (const auto& text : texts) {
    writers.emplace_back([&, text] {
      for (int i = 0; i < 40; ++i) {
        if (!write_file_atomic(target, text).ok()) ++failures;
      }
    });
  }
  int mixed = 0;
  std::thread reader([&] {
    while (!stop) {
      const auto got = read_file(target);
      if (!got.ok() || (*got != texts[0] && *got != texts[1])) ++mixed;
    }
  });
  for (auto& w : writers) w.join();
  stop = true;
  reader.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(mixed, 0);
  EXPECT_EQ(names_in(env.path()).size(), 7u);  // no temporary file left
}

// A target that is a symbolic link (to a synced folder, say) stays a link: the file it leads to
// is replaced, beside itself.
TEST(Fs, WriteFileAtomicThroughASymbolicLinkKeepsTheLink) {
  test::TempEnv env;
  const fs::path synced = env.path() / "synced";
  const fs::path mine = env.path() / "mine";
  fs::create_directories(synced / "deeper");
  fs::create_directories(mine);
  put(synced / "deeper/data.json", "old");
  fs::create_symlink("deeper/data.json", synced / "hop.json");  // relative, then absolute
  fs::create_symlink(synced / "hop.json", mine / "vellamorth_data.json");

  ASSERT_TRUE(write_file_atomic(mine / "vellamorth_data.json", "new").ok());
  EXPECT_TRUE(fs::is_symlink(mine / "vellamorth_data.json"));
  EXPECT_TRUE(fs::is_symlink(synced / "hop.json"));
  EXPECT_EQ(slurp(synced / "deeper/data.json"), "new");
  EXPECT_THAT(names_in(mine), testing::ElementsAre("vellamorth_data.json"));
  EXPECT_THAT(names_in(synced / "deeper"), testing::ElementsAre("data.json"));

  auto st =
      write_file_atomic_streamed(mine / "vellamorth_data.json", [](const ByteSink& sink) { return sink("streamed"); });
  ASSERT_TRUE(st) << st.error();
  EXPECT_TRUE(fs::is_symlink(mine / "vellamorth_data.json"));
  EXPECT_EQ(slurp(synced / "deeper/data.json"), "streamed");

  // A link whose file does not exist yet: the file is made where the link leads.
  fs::create_symlink(synced / "later.json", mine / "later.json");
  ASSERT_TRUE(write_file_atomic(mine / "later.json", "made").ok());
  EXPECT_TRUE(fs::is_symlink(mine / "later.json"));
  EXPECT_EQ(slurp(synced / "later.json"), "made");

  // A loop of links is an error, not a hang.
  fs::create_symlink(mine / "loop-b", mine / "loop-a");
  fs::create_symlink(mine / "loop-a", mine / "loop-b");
  const Status loop = write_file_atomic(mine / "loop-a", "x");
  ASSERT_FALSE(loop.ok());
  EXPECT_EQ(loop.error(), "Too many levels of symbolic links (os error 40)");
}

TEST(Fs, WriteFileAtomicStreamedWritesEveryPieceInOrder) {
  TempEnv env;
  const fs::path target = env.path() / "out.json";
  std::string expected;
  auto st = write_file_atomic_streamed(target, [&](const ByteSink& sink) -> Status {
    for (int i = 0; i < 50; ++i) {
      std::string piece(static_cast<std::size_t>(i * 997 % 4096), static_cast<char>('a' + i % 26));
      expected += piece;
      if (auto s = sink(piece); !s) return s;
    }
    return {};
  });
  ASSERT_TRUE(st) << st.error();
  EXPECT_EQ(*read_file(target), expected);
  EXPECT_EQ(names_in(env.path()).size(), 7u);
}

// Pieces made in the sink's own buffer are taken without a copy and the buffer changes under
// the producer; pieces from elsewhere are copied. Mixed, and over writes one after the other
// (which go on in the buffers of the writes before), the file holds every piece in order.
TEST(Fs, WriteFileAtomicStreamedTakesPiecesMadeInItsBufferAsTheyStand) {
  TempEnv env;
  const fs::path target = env.path() / "out.json";
  for (int write = 0; write < 3; ++write) {
    std::string expected;
    std::vector<const char*> buffers;
    auto st = write_file_atomic_streamed(target, [&](const ByteSink& sink) -> Status {
      for (int i = 0; i < 12; ++i) {
        std::string& buffer = sink.buffer();
        EXPECT_EQ(buffer.size(), ByteSink::kPieceSize);
        buffers.push_back(buffer.data());
        // A whole buffer, a few bytes of one, or a piece of another string.
        const std::size_t n = i % 3 == 0 ? buffer.size() : static_cast<std::size_t>(i * 131 + write);
        if (i % 3 == 2) {
          const std::string other(n, static_cast<char>('A' + i));
          expected += other;
          if (auto s = sink(other); !s) return s;
        } else {
          std::fill_n(buffer.data(), n, static_cast<char>('a' + (i + write) % 26));
          expected.append(buffer.data(), n);
          if (auto s = sink(std::string_view(buffer.data(), n)); !s) return s;
        }
      }
      return {};
    });
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(*read_file(target), expected) << write;
    // A buffer that was taken was replaced by another.
    EXPECT_NE(buffers[0], buffers[1]);
  }
}

TEST(Fs, WriteFileAtomicStreamedStopsAtTheFirstFailure) {
  TempEnv env;
  const fs::path dir = env.path() / "d";
  fs::create_directories(dir);
  const fs::path target = dir / "out.json";
  std::ofstream(target) << "before";
  // Past the limit every write fails; the target must stay as it was.
  bool producer_saw_it = false;
  Status st;
  {
    test::FileSizeLimit limit(1 << 20);
    st = write_file_atomic_streamed(target, [&](const ByteSink& sink) -> Status {
      const std::string piece(1 << 16, 'x');
      for (int i = 0; i < 10000; ++i) {
        if (!sink(piece)) {
          producer_saw_it = true;
          break;
        }
      }
      return {};
    });
  }
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error(), "File too large (os error 27)");
  EXPECT_TRUE(producer_saw_it);
  EXPECT_EQ(*read_file(target), "before");
  EXPECT_THAT(names_in(dir), testing::ElementsAre("out.json"));

  // A producer's own failure is the result too, and nothing is renamed.
  st = write_file_atomic_streamed(target, [](const ByteSink&) -> Status { return make_error("stopped"); });
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error(), "stopped");
  EXPECT_EQ(*read_file(target), "before");
  EXPECT_THAT(names_in(dir), testing::ElementsAre("out.json"));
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

// Behind a link, a regular file moves aside in its own folder and the link stays; a link to
// anything else (a device, a FIFO) moves aside itself, and the device stays where it is.
TEST(Fs, SetAsideThroughASymbolicLink) {
  test::TempEnv env;
  const auto t = sys_days{2026y / 12 / 21} + 20h + 30min;
  const fs::path synced = env.path() / "synced";
  fs::create_directories(synced);
  put(synced / "data.json", "broken");
  const fs::path link = env.path() / "vellamorth_data.json";
  fs::create_symlink(synced / "data.json", link);

  auto moved = set_aside(link, "unreadable", t);
  ASSERT_TRUE(moved.ok()) << moved.error();
  EXPECT_EQ(*moved, synced / "data.json.unreadable-20261221-203000");
  EXPECT_EQ(slurp(*moved), "broken");
  EXPECT_TRUE(fs::is_symlink(link));
  ASSERT_TRUE(write_file_atomic(link, "fresh").ok());
  EXPECT_EQ(slurp(synced / "data.json"), "fresh");

  const fs::path zero = env.path() / "zero.json";
  fs::create_symlink("/dev/zero", zero);
  auto moved_link = set_aside(zero, "unreadable", t);
  ASSERT_TRUE(moved_link.ok()) << moved_link.error();
  EXPECT_EQ(*moved_link, env.path() / "zero.json.unreadable-20261221-203000");
  EXPECT_TRUE(fs::is_symlink(*moved_link));
  EXPECT_FALSE(fs::exists(fs::symlink_status(zero)));
  EXPECT_TRUE(fs::exists("/dev/zero"));
}

// A save keeps the permission bits of the file it replaces (through a link: of the file it leads
// to), whatever the umask; a new file gets 0666 less the umask (above).
TEST(Fs, WriteFileAtomicKeepsThePermissionBitsOfTheFileItReplaces) {
  test::TempEnv env;
  using Writer = Status (*)(const fs::path&, std::string_view);
  const std::pair<const char*, Writer> writers[] = {
      {"atomic", &write_file_atomic},
      {"streamed",
       [](const fs::path& p, std::string_view text) {
         return write_file_atomic_streamed(p, [text](const ByteSink& sink) { return sink(text); });
       }},
  };
  const mode_t old = ::umask(022);
  for (const auto& [name, write] : writers) {
    for (const mode_t mode : {0600, 0640, 0400, 0664}) {
      for (const bool through_link : {false, true}) {
        const std::string what = fmt::format("{} {:o}{}", name, mode, through_link ? " through a link" : "");
        const fs::path file = env.path() / fmt::format("{}-{:o}-{}.json", name, mode, through_link);
        put(file, "old");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        fs::path target = file;
        if (through_link) {
          target = env.path() / fmt::format("link-{}-{:o}.json", name, mode);
          fs::create_symlink(file, target);
        }
        const Status st = write(target, "new");
        ASSERT_TRUE(st.ok()) << what << ": " << st.error();
        EXPECT_EQ(slurp(file), "new") << what;
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode) << what;
      }
    }
  }
  ::umask(old);
}

// What saves cut short leave: regular files under the temporary names of the saves of that one
// target. Nothing else goes, however like such a name it looks.
TEST(Fs, RemoveTempLeftovers) {
  test::TempEnv env;
  const fs::path dir = env.path() / "d";
  fs::create_directories(dir);
  const fs::path target = dir / "vellamorth_data.json";
  put(target, "data");
  const auto now = sys_days{2026y / 5 / 20} + 12h;
  const auto at = [&](const fs::path& p, system_clock::duration age) {
    ASSERT_TRUE(test::set_file_time(p, now - age)) << p;
  };
  const std::vector<std::string> leftovers = {"vellamorth_data.json.tmp-0123456789",
                                              "vellamorth_data.json.tmp-zz0aq9k2b1"};
  for (const auto& n : leftovers) put(dir / n, "partial");
  const std::vector<std::string> kept_files = {
      "vellamorth_data.json.tmp-012345678",    // a tag too short
      "vellamorth_data.json.tmp-0123456789a",  // too long
      "vellamorth_data.json.tmp-ABCDEFGHIJ",   // not a tag of ours
      "vellamorth_data.json.tmp-01234-6789",
      "vellamorth_data.json.tmp",
      "vellamorth_data.json.unreadable-20261221-203000",
      "other.json.tmp-0123456789",
      "xvellamorth_data.json.tmp-0123456789",
  };
  for (const auto& n : kept_files) put(dir / n, "mine");
  fs::create_directory(dir / "vellamorth_data.json.tmp-f01der0000");
  put(dir / "vellamorth_data.json.tmp-f01der0000" / "inside", "x");
  ASSERT_EQ(::mkfifo((dir / "vellamorth_data.json.tmp-f1f0000000").c_str(), 0600), 0);
  fs::create_symlink(dir / "other.json.tmp-0123456789", dir / "vellamorth_data.json.tmp-11nk000000");
  for (const auto& e : fs::directory_iterator(dir)) at(e.path(), hours(1));

  EXPECT_EQ(remove_temp_leftovers(target, system_clock::duration::zero(), now), 2u);
  std::vector<std::string> expected = kept_files;
  expected.insert(expected.end(), {"vellamorth_data.json", "vellamorth_data.json.tmp-11nk000000",
                                   "vellamorth_data.json.tmp-f01der0000", "vellamorth_data.json.tmp-f1f0000000"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir), expected);
  EXPECT_EQ(slurp(dir / "other.json.tmp-0123456789"), "mine");  // the link's file stays too
  EXPECT_EQ(slurp(dir / "vellamorth_data.json.tmp-f01der0000" / "inside"), "x");

  // With an age: only files unchanged for that long, and none changed "after" now is taken as old.
  const std::pair<std::string, system_clock::duration> aged[] = {
      {"vellamorth_data.json.tmp-aaaaaaaaaa", seconds(59)},
      {"vellamorth_data.json.tmp-bbbbbbbbbb", seconds(61)},
      {"vellamorth_data.json.tmp-cccccccccc", -hours(1)},
  };
  for (const auto& [n, age] : aged) {
    put(dir / n, "partial");
    at(dir / n, age);
  }
  EXPECT_EQ(remove_temp_leftovers(target, minutes(1), now), 1u);
  EXPECT_TRUE(fs::exists(dir / "vellamorth_data.json.tmp-aaaaaaaaaa"));
  EXPECT_FALSE(fs::exists(dir / "vellamorth_data.json.tmp-bbbbbbbbbb"));
  EXPECT_TRUE(fs::exists(dir / "vellamorth_data.json.tmp-cccccccccc"));
  // Without an age, whatever the times say.
  EXPECT_EQ(remove_temp_leftovers(target, system_clock::duration::zero(), now), 2u);

  // A folder that is not there has nothing to remove; a relative target counts from the
  // working folder.
  EXPECT_EQ(remove_temp_leftovers(env.path() / "none" / "x.json", system_clock::duration::zero(), now), 0u);
  put(dir / "vellamorth_data.json.tmp-dddddddddd", "partial");
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);
  const std::size_t relative = remove_temp_leftovers("vellamorth_data.json", system_clock::duration::zero(), now);
  fs::current_path(cwd);
  EXPECT_EQ(relative, 1u);
}

// A save that is killed leaves its temporary file under a name that the clean-up takes.
TEST(Fs, RemoveTempLeftoversTakesWhatAKilledSaveLeaves) {
  test::TempEnv env;
  const fs::path target = env.path() / "vellamorth_data.json";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    (void)write_file_atomic_streamed(target, [](const ByteSink& sink) {
      (void)sink("partial");
      ::pause();  // killed here, in the middle of the save
      return Status{};
    });
    ::_exit(0);
  }
  std::vector<std::string> names;
  for (int i = 0; i < 500 && names.size() < 7; ++i) {
    names = names_in(env.path());
    std::this_thread::sleep_for(milliseconds(10));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_EQ(names.size(), 7u) << "the save made no temporary file";  // beside the six folders
  EXPECT_EQ(remove_temp_leftovers(target, system_clock::duration::zero(), system_clock::now()), 1u);
  EXPECT_EQ(names_in(env.path()).size(), 6u);
}

TEST(Fs, ReadAndWriteUnderGermanLocale) {
  test::TempEnv env;
  VELLAMORTH_WITH_LOCALE(locale, "de_DE.UTF-8");
  const fs::path target = env.path() / "x";
  fs::create_directories(target / "inside");
  const Status st = write_file_atomic(target, "x");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "Is a directory (os error 21)");
  const auto r = read_file(env.path() / "nope");
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vellamorth::core
