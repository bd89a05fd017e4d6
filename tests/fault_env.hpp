#pragma once
// Test helpers that make files misbehave as a user's machine can: writes that fail, a small
// full file system, and operations that might never return.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace vellamorth::test {

// While it lives, no regular file of this process can grow beyond `bytes`: a write past that
// fails with EFBIG ("File too large"), as a full disk or a quota would fail it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &saved_action_);
    struct rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::sigaction(SIGXFSZ, &saved_action_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit saved_ {};
  struct sigaction saved_action_ {};
};

// Things that are not regular files, each made at a given path: a FIFO (opening it to read waits
// for a writer), a link to /dev/zero (reading it never ends) and a link that leads to itself
// (nothing can follow it).
struct NotAFile {
  const char* name;
  void (*make)(const std::filesystem::path&);
};
inline void make_fifo(const std::filesystem::path& p) {
  if (::mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + p.string());
}
inline void make_link_to_dev_zero(const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }
inline void make_link_loop(const std::filesystem::path& p) { std::filesystem::create_symlink(p.filename(), p); }
inline constexpr NotAFile kNotFiles[] = {
    {"fifo", make_fifo}, {"link to /dev/zero", make_link_to_dev_zero}, {"loop of links", make_link_loop}};

// Gives `p` itself (not what a link leads to) the time `t` as the time it was last changed and
// read, as a file left behind at that time has it. False when the system refuses.
inline bool set_file_time(const std::filesystem::path& p, std::chrono::system_clock::time_point t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  const timespec at{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  const timespec times[2] = {at, at};
  return ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Runs `check` in a child process and waits for it at most `limit`. Gives the child's answer, or
// nullopt when it did not answer in time (it is then killed), so that a test of something that
// might block for ever fails instead of hanging.
inline std::optional<bool> answers_within(std::chrono::milliseconds limit, const std::function<bool()>& check) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) ::_exit(check() ? 0 : 1);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A tmpfs of `size` (a mount option such as "64k") mounted on `dir` for the life of the object,
// in a mount namespace of this process's own, so that no one else ever sees it. Mounting needs
// privileges that a test machine may not give: check `mounted()` and skip with `why_not()`.
class SmallTmpfs {
 public:
  SmallTmpfs(const std::filesystem::path& dir, const std::string& size) : dir_(dir) {
    std::filesystem::create_directories(dir);
    if (::unshare(CLONE_NEWNS) != 0) {
      why_not_ = std::string("cannot make a mount namespace: ") + std::strerror(errno);
      return;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      why_not_ = std::string("cannot make mounts private: ") + std::strerror(errno);
      return;
    }
    const std::string options = "size=" + size;
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why_not_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallTmpfs() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace vellamorth::test
