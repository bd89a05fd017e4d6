#include "core/fs.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/os_error.hpp"
#include "core/timestamp.hpp"

namespace vellamorth::core {
namespace {

namespace fs = std::filesystem;

Error os_error(int errnum) { return make_error(os_error_text(errnum)); }

Error last_os_error() { return os_error(errno); }

// Closes on scope exit unless released; close errors after a successful write are checked by
// the callers that care.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

int open_retry(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all of `bytes`, going on after short writes and interruptions.
Status write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    if (n == 0) return os_error(EIO);  // no progress and no error: do not spin
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

Status fsync_retry(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return last_os_error();
  }
  return {};
}

// Closes an fd whose writes matter: a failing close can report a lost write (e.g. on NFS).
// EINTR from close must not be retried on Linux (the descriptor is already gone).
Status close_checked(Fd& fd) {
  if (::close(fd.release()) != 0 && errno != EINTR) return last_os_error();
  return {};
}

Status create_or_truncate_and_write(const fs::path& path, std::string_view bytes, bool sync) {
  Fd fd(open_retry(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
  if (fd.get() < 0) return last_os_error();
  if (auto st = write_all(fd.get(), bytes); !st) return st;
  if (sync) {
    if (auto st = fsync_retry(fd.get()); !st) return st;
  }
  return close_checked(fd);
}

bool is_dir(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Renames without ever replacing an existing `to`. Returns 0 or an errno value.
int rename_noreplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int e = errno;
  if (e != EINVAL && e != ENOSYS && e != ENOTSUP) return e;
  // The file system cannot rename without replacing: a hard link fails on an existing name.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) {
    const int ue = errno;
    ::unlink(to.c_str());  // keep one name for the file, the original
    return ue;
  }
  return 0;
}

}  // namespace

Status create_dirs(const fs::path& dir) {
  fs::path p = dir;
  if (!p.empty() && !p.has_filename() && p.has_relative_path()) p = p.parent_path();  // "a/b/"
  if (p.empty()) return {};
  if (::mkdir(p.c_str(), 0777) == 0) return {};
  int e = errno;
  if (e == EEXIST) {
    if (is_dir(p)) return {};
    return os_error(EEXIST);
  }
  if (e != ENOENT) return os_error(e);
  // A parent is missing: create it first, then this one.
  const fs::path parent = p.parent_path();
  if (parent.empty() || parent == p) return os_error(e);
  if (auto st = create_dirs(parent); !st) return st;
  if (::mkdir(p.c_str(), 0777) == 0) return {};
  e = errno;
  if (e == EEXIST && is_dir(p)) return {};  // created meanwhile by someone else
  return os_error(e);
}

Result<std::string> read_file(const fs::path& path) {
  Fd fd(open_retry(path.c_str(), O_RDONLY));
  if (fd.get() < 0) return last_os_error();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return last_os_error();
  if (S_ISDIR(st.st_mode)) return os_error(EISDIR);

  std::string out;
  if (S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

namespace {

// Renames the finished temporary file over the target and makes the rename durable.
Status rename_into_place(const fs::path& temp, const fs::path& target) {
  if (::rename(temp.c_str(), target.c_str()) != 0) return last_os_error();
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  Fd dir(open_retry(folder.c_str(), O_RDONLY | O_DIRECTORY));
  if (dir.get() < 0) return last_os_error();
  while (::fsync(dir.get()) != 0) {
    if (errno == EINTR) continue;
    // Some file systems cannot flush a folder; the rename has happened all the same.
    if (errno == EINVAL || errno == ENOTSUP) break;
    return last_os_error();
  }
  return {};
}

}  // namespace

Status write_file_atomic(const fs::path& target, std::string_view bytes, const fs::path& temp) {
  if (auto st = create_or_truncate_and_write(temp, bytes, /*sync=*/true); !st) return st;
  return rename_into_place(temp, target);
}

namespace {

// Writes pieces to a file on a thread of its own, so that producing the next piece and copying
// the last one into the file run side by side. At most a few pieces wait at a time.
class PieceWriter {
 public:
  explicit PieceWriter(int fd) : fd_(fd), thread_([this] { run(); }) {}
  ~PieceWriter() { (void)close(); }
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;

  // Queues a copy of the piece; answers the first failed write, after which nothing is queued.
  Status push(std::string_view piece) {
    std::unique_lock lk(m_);
    space_.wait(lk, [&] { return queue_.size() < kMaxWaiting || !error_.ok(); });
    if (!error_.ok()) return error_;
    std::string copy;
    if (!spare_.empty()) {
      copy = std::move(spare_.back());
      spare_.pop_back();
    }
    copy.assign(piece);
    queue_.push_back(std::move(copy));
    ready_.notify_one();
    return {};
  }

  // Waits until every queued piece is written; returns the first failure.
  Status close() {
    {
      std::lock_guard lk(m_);
      closing_ = true;
      ready_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
    return error_;
  }

 private:
  static constexpr std::size_t kMaxWaiting = 3;

  void run() {
    off_t written = 0;
    for (;;) {
      std::string piece;
      {
        std::unique_lock lk(m_);
        ready_.wait(lk, [&] { return !queue_.empty() || closing_; });
        if (queue_.empty()) return;
        piece = std::move(queue_.front());
        queue_.pop_front();
      }
      Status st = error_.ok() ? write_all(fd_, piece) : Status{};
      if (st.ok()) {
        // Start writing this piece back now; the final flush then waits only for the rest.
        (void)::sync_file_range(fd_, written, static_cast<off_t>(piece.size()), SYNC_FILE_RANGE_WRITE);
        written += static_cast<off_t>(piece.size());
      }
      std::lock_guard lk(m_);
      if (!st.ok() && error_.ok()) error_ = st;
      spare_.push_back(std::move(piece));
      space_.notify_one();
    }
  }

  int fd_;
  std::mutex m_;
  std::condition_variable ready_;  // a piece is queued, or closing
  std::condition_variable space_;  // a piece was written
  std::deque<std::string> queue_;
  std::vector<std::string> spare_;  // written pieces' buffers, for reuse
  Status error_;
  bool closing_ = false;
  std::thread thread_;  // last: starts once the rest is set up
};

}  // namespace

Status write_file_atomic_streamed(const fs::path& target, const fs::path& temp,
                                  const std::function<Status(const ByteSink&)>& produce) {
  Fd fd(open_retry(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return last_os_error();
  Status produced;
  Status written;
  {
    PieceWriter writer(fd.get());
    produced = produce([&writer](std::string_view piece) { return writer.push(piece); });
    written = writer.close();
  }
  if (!written) return written;
  if (!produced) return produced;
  if (auto st = fsync_retry(fd.get()); !st) return st;
  if (auto st = close_checked(fd); !st) return st;
  return rename_into_place(temp, target);
}

Status write_file_direct(const fs::path& path, std::string_view bytes) {
  return create_or_truncate_and_write(path, bytes, /*sync=*/false);
}

fs::path json_temp_path(const fs::path& p) {
  fs::path out = p;
  out += ".tmp";
  return out;
}

Result<fs::path> set_aside(const fs::path& file, std::string_view tag, std::chrono::system_clock::time_point now) {
  std::string base = file.filename().string();
  base += '.';
  base.append(tag);
  base += '-';
  base += utc_compact(now);

  constexpr int kMaxTries = 10000;
  for (int i = 0; i < kMaxTries; ++i) {
    const std::string name = i == 0 ? base : fmt::format("{}-{}", base, i);
    const fs::path candidate = file.parent_path() / name;
    const int e = rename_noreplace(file, candidate);
    if (e == 0) return candidate;
    if (e != EEXIST) return os_error(e);
  }
  return os_error(EEXIST);
}

}  // namespace vellamorth::core
