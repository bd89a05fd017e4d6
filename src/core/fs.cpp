#include "core/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/buffer_pool.hpp"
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
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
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

constexpr std::string_view kNotRegularFile = "not a regular file";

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

namespace {

// Opens a regular file (through any symbolic links) for reading without waiting; the size it has
// now, which is at most `limit`.
Result<std::size_t> open_regular(const fs::path& path, std::uint64_t limit, Fd& fd) {
  // Look before opening: opening a device can have effects of its own, and opening a FIFO for
  // reading would wait for a writer.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return last_os_error();
  if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
  if (!S_ISREG(st.st_mode)) return make_error(std::string(kNotRegularFile));
  // Without waiting, and checked again on what was opened: the name may have been swapped.
  fd.reset(open_retry(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return last_os_error();
  if (::fstat(fd.get(), &st) != 0) return last_os_error();
  if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
  if (!S_ISREG(st.st_mode)) return make_error(std::string(kNotRegularFile));
  if (static_cast<std::uint64_t>(st.st_size) > limit) return os_error(EFBIG);
  return static_cast<std::size_t>(st.st_size);
}

// Reads what is left of `fd` straight into a buffer: `grow(n)` makes it hold at least n bytes
// and gives its start (the bytes read so far kept); it is first asked for more than `expected`
// bytes, so that the end of the file shows without growing. The number of bytes read.
template <class Grow>
Result<std::size_t> read_into(int fd, std::size_t expected, std::uint64_t limit, Grow&& grow) {
  std::size_t room = expected + 1;
  char* buf = grow(room);
  if (buf == nullptr) return os_error(ENOMEM);
  std::size_t got = 0;
  for (;;) {
    if (got == room) {  // the file grew while it was read
      if (got > limit) return os_error(EFBIG);
      // One byte past the limit is enough to tell that the file is too large.
      room = std::min<std::uint64_t>(std::max<std::size_t>(room * 2, std::size_t{64} << 10), limit + 1);
      buf = grow(room);
      if (buf == nullptr) return os_error(ENOMEM);
    }
    const ssize_t n = ::read(fd, buf + got, room - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) return os_error(EFBIG);
  return got;
}

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// Fresh zeroed memory of `bytes` (a multiple of the page size). Past a huge page it is asked for
// in huge pages, aligned to one, and filled in before it is used: a text of many megabytes would
// otherwise cost one page fault for every 4 KiB of it.
char* map_memory(std::size_t bytes) {
  if (bytes < kHugePage) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
  }
  void* p = ::mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  auto* base = static_cast<char*>(p);
  const auto address = reinterpret_cast<std::uintptr_t>(base);
  char* const aligned = base + (round_up(address, kHugePage) - address);
  if (aligned > base) ::munmap(base, static_cast<std::size_t>(aligned - base));
  ::munmap(aligned + bytes, static_cast<std::size_t>(base + kHugePage - aligned));
  // Both are advice: where the kernel has no huge pages or cannot fill in ahead, pages come
  // one by one as they are first written.
  (void)::madvise(aligned, bytes, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  (void)::madvise(aligned, bytes, MADV_POPULATE_WRITE);
#endif
  return aligned;
}

}  // namespace

Result<std::string> read_file(const fs::path& path, std::uint64_t limit, std::size_t spare) {
  Fd fd(-1);
  const auto size = open_regular(path, limit, fd);
  if (!size) return make_error(size.error());
  std::string out;
  out.reserve(*size + std::max<std::size_t>(spare, 1));
  const auto got = read_into(fd.get(), *size, limit, [&](std::size_t n) {
    out.resize(n);
    return out.data();
  });
  if (!got) return make_error(got.error());
  out.resize(*got);
  if (out.capacity() < out.size() + spare) out.reserve(out.size() + spare);  // grew meanwhile
  return out;
}

OpenFile::OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::size_t> OpenFile::read_at(std::uint64_t offset, char* buf, std::size_t size) const {
  for (;;) {
    const ssize_t n = ::pread(fd_, buf, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return last_os_error();
  }
}

Result<OpenFile> open_regular_file(const fs::path& path) {
  Fd fd(-1);
  if (const auto size = open_regular(path, std::numeric_limits<std::uint64_t>::max(), fd); !size) {
    return make_error(size.error());
  }
  return OpenFile(fd.release());
}

PaddedText::PaddedText(PaddedText&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

PaddedText& PaddedText::operator=(PaddedText&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

PaddedText::~PaddedText() { release(); }

void PaddedText::give_back(std::string_view part) const {
  if (data_ == nullptr || part.data() < data_ || part.data() + part.size() > data_ + mapped_) return;
  // The mapping starts on a page: the pages within the part lie between these offsets.
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t from = round_up(static_cast<std::size_t>(part.data() - data_), page);
  const std::size_t to = (static_cast<std::size_t>(part.data() - data_) + part.size()) / page * page;
  if (from >= to) return;
  // Advice on memory of this text's own mapping: it cannot fail in a way that matters here.
  (void)::madvise(data_ + from, to - from, MADV_DONTNEED);
}

void PaddedText::release() {
  if (data_ != nullptr) ::munmap(data_, mapped_);
  data_ = nullptr;
  size_ = mapped_ = 0;
}

Result<PaddedText> read_file_padded(const fs::path& path, std::size_t padding, std::uint64_t limit) {
  Fd fd(-1);
  const auto size = open_regular(path, limit, fd);
  if (!size) return make_error(size.error());
  PaddedText out;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const auto got = read_into(fd.get(), *size, limit, [&](std::size_t n) -> char* {
    const std::size_t bytes = round_up(n + padding, n + padding >= kHugePage ? kHugePage : page);
    if (bytes <= out.mapped_) return out.data_;
    char* grown = map_memory(bytes);
    if (grown == nullptr) return nullptr;
    if (out.data_ != nullptr) std::memcpy(grown, out.data_, out.mapped_);
    out.release();
    out.data_ = grown;
    out.mapped_ = bytes;
    return grown;
  });
  if (!got) return make_error(got.error());
  out.size_ = *got;
  return out;
}

Result<fs::path> path_from_text(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return make_error(std::string(kNulInPath));
  return fs::path(text);
}

Result<fs::path> final_target(const fs::path& path) {
  constexpr int kMaxLinks = 40;  // the kernel's own limit (ELOOP)
  fs::path p = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno == ENOENT) return p;
      return last_os_error();
    }
    if (!S_ISLNK(st.st_mode)) return p;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
    if (n < 0) return last_os_error();
    if (static_cast<std::size_t>(n) >= link.size()) continue;  // grew meanwhile: read it again
    link.resize(static_cast<std::size_t>(n));
    const fs::path next(link);
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return os_error(ELOOP);
}

namespace {

// A temporary file of a save is named after the file it replaces: its name, ".tmp-" and a tag of
// this many digits and lower-case letters.
constexpr std::string_view kTempInfix = ".tmp-";
constexpr std::size_t kTagLength = 10;
constexpr std::string_view kTagDigits = "0123456789abcdefghijklmnopqrstuvwxyz";

std::string unique_tag() {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    // No entropy yet: still unique within this process, and unlikely to meet another's.
    bits = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<std::uint64_t>(::getpid()) << 40);
  }
  bits ^= counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ULL;
  std::string tag;
  for (std::size_t i = 0; i < kTagLength; ++i) {
    tag += kTagDigits[bits % kTagDigits.size()];
    bits /= kTagDigits.size();
  }
  return tag;
}

// True when `name` is the name of a temporary file of a save of the file named `target_name`.
bool is_temp_name_of(std::string_view name, std::string_view target_name) {
  if (name.size() != target_name.size() + kTempInfix.size() + kTagLength) return false;
  if (!name.starts_with(target_name)) return false;
  name.remove_prefix(target_name.size());
  if (!name.starts_with(kTempInfix)) return false;
  name.remove_prefix(kTempInfix.size());
  return name.find_first_not_of(kTagDigits) == std::string_view::npos;
}

// A temporary file made beside the file it will replace, under a name no other writer uses
// (created exclusively). It is removed again unless it has been renamed into place.
class TempFile {
 public:
  TempFile() = default;
  ~TempFile() {
    if (fd_.get() >= 0) ::close(fd_.release());
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // `target` is the file itself (no symbolic link). The new file gets the permission bits of an
  // existing target, so that a save keeps a file private that the user made private; a new
  // target gets 0666 less the umask.
  Status create(const fs::path& target) {
    constexpr int kMaxTries = 100;
    for (int i = 0; i < kMaxTries; ++i) {
      fs::path candidate = target;
      candidate += std::string(kTempInfix) + unique_tag();
      const int fd = open_retry(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      if (fd >= 0) {
        fd_.reset(fd);
        path_ = std::move(candidate);
        struct stat st {};
        // Best effort: some file systems (FAT, some network mounts) refuse to change modes, and
        // a save there must not fail for it.
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)::fchmod(fd, st.st_mode & 07777);
        return {};
      }
      if (errno != EEXIST) return last_os_error();
    }
    return os_error(EEXIST);
  }

  int fd() const { return fd_.get(); }

  // Flushes and closes the file, renames it over `target` and flushes the folder.
  Status commit(const fs::path& target) {
    if (auto st = fsync_retry(fd_.get()); !st) return st;
    if (auto st = close_checked(fd_); !st) return st;
    if (::rename(path_.c_str(), target.c_str()) != 0) return last_os_error();
    path_.clear();  // in place now: nothing to remove
    return flush_folder(target);
  }

 private:
  static Status flush_folder(const fs::path& target) {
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

  Fd fd_{-1};
  fs::path path_;
};

}  // namespace

Status write_file_atomic(const fs::path& target, std::string_view bytes) {
  auto real = final_target(target);
  if (!real) return make_error(real.error());
  TempFile temp;
  if (auto st = temp.create(*real); !st) return st;
  if (auto st = write_all(temp.fd(), bytes); !st) return st;
  return temp.commit(*real);
}

namespace {

// The most pieces that wait to be written.
constexpr std::size_t kMaxWaiting = 2;

// How much written text is gathered before its write-back is started.
constexpr off_t kWriteBackStep = off_t{1} << 20;

// The buffers of streamed writes, kept for the next: as many as one write uses at most (the
// producer's, those waiting and the one being written).
BufferPool& piece_pool() {
  static BufferPool pool(ByteSink::kPieceSize, kMaxWaiting + 2);
  return pool;
}

}  // namespace

// Writes pieces to a file on a thread of its own, so that producing the next piece and copying
// the last one into the file run side by side. At most a few pieces wait at a time.
class PieceWriter {
 public:
  explicit PieceWriter(int fd) : fd_(fd), current_(piece_pool().take()), thread_([this] { run(); }) {}
  ~PieceWriter() { (void)close(); }
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;

  std::string& buffer() { return current_; }

  // Queues the piece (the producer's buffer itself when the piece is its start, else a copy);
  // answers the first failed write, after which nothing is queued.
  Status push(std::string_view piece) {
    std::unique_lock lk(m_);
    space_.wait(lk, [&] { return queue_.size() < kMaxWaiting || !error_.ok(); });
    if (!error_.ok()) return error_;
    if (piece.data() == current_.data() && piece.size() <= current_.size()) {
      queue_.push_back({std::move(current_), piece.size()});
      current_ = spare_locked();
    } else {
      std::string copy = spare_locked();
      if (copy.size() < piece.size()) copy.resize(piece.size());
      std::memcpy(copy.data(), piece.data(), piece.size());
      queue_.push_back({std::move(copy), piece.size()});
    }
    ready_.notify_one();
    return {};
  }

  // Waits until every queued piece is written; returns the first failure. The buffers go back
  // to the pool.
  Status close() {
    {
      std::lock_guard lk(m_);
      closing_ = true;
      ready_.notify_one();
    }
    if (!thread_.joinable()) return error_;  // closed before
    thread_.join();
    piece_pool().give(std::move(current_));
    for (auto& b : spare_) piece_pool().give(std::move(b));
    spare_.clear();
    return error_;
  }

 private:
  struct Piece {
    std::string buffer;
    std::size_t size = 0;
  };

  // A written piece's buffer, or one from the pool.
  std::string spare_locked() {
    if (spare_.empty()) return piece_pool().take();
    std::string b = std::move(spare_.back());
    spare_.pop_back();
    return b;
  }

  void run() {
    off_t written = 0;
    off_t started = 0;  // written back from here on only at the final flush
    for (;;) {
      Piece piece;
      {
        std::unique_lock lk(m_);
        ready_.wait(lk, [&] { return !queue_.empty() || closing_; });
        if (queue_.empty()) return;
        piece = std::move(queue_.front());
        queue_.pop_front();
      }
      Status st = error_.ok() ? write_all(fd_, std::string_view(piece.buffer.data(), piece.size)) : Status{};
      if (st.ok()) {
        // Start writing back what has come since the last start, once there is enough of it to
        // be worth the call; the final flush then waits only for the rest.
        written += static_cast<off_t>(piece.size);
        if (written - started >= kWriteBackStep) {
          (void)::sync_file_range(fd_, started, written - started, SYNC_FILE_RANGE_WRITE);
          started = written;
        }
      }
      std::lock_guard lk(m_);
      if (!st.ok() && error_.ok()) error_ = st;
      spare_.push_back(std::move(piece.buffer));
      space_.notify_one();
    }
  }

  int fd_;
  std::mutex m_;
  std::condition_variable ready_;  // a piece is queued, or closing
  std::condition_variable space_;  // a piece was written
  std::deque<Piece> queue_;
  std::vector<std::string> spare_;  // written pieces' buffers, for reuse
  std::string current_;             // lent to the producer
  Status error_;
  bool closing_ = false;
  std::thread thread_;  // last: starts once the rest is set up
};

Status ByteSink::operator()(std::string_view piece) const { return writer_->push(piece); }

std::string& ByteSink::buffer() const { return writer_->buffer(); }

Status write_file_atomic_streamed(const fs::path& target, const std::function<Status(const ByteSink&)>& produce) {
  auto real = final_target(target);
  if (!real) return make_error(real.error());
  TempFile temp;
  if (auto st = temp.create(*real); !st) return st;
  Status produced;
  Status written;
  {
    PieceWriter writer(temp.fd());
    produced = produce(ByteSink(writer));
    written = writer.close();
  }
  if (!written) return written;
  if (!produced) return produced;
  return temp.commit(*real);
}

std::size_t remove_temp_leftovers(const fs::path& target, std::chrono::system_clock::duration min_age,
                                  std::chrono::system_clock::time_point now) {
  using Clock = std::chrono::system_clock;
  const std::string target_name = target.filename().string();
  if (target_name.empty()) return 0;
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Every step below is relative to the folder as it was opened, and nothing follows a link.
  const int dir_fd = open_retry(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir_fd < 0) return 0;
  DIR* dir = ::fdopendir(dir_fd);
  if (dir == nullptr) {
    ::close(dir_fd);
    return 0;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (is_temp_name_of(entry->d_name, target_name)) names.emplace_back(entry->d_name);
  }
  std::size_t removed = 0;
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    const Clock::time_point changed{std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec))};
    // Without an age every leftover goes; with one, a file changed since may belong to a save
    // that is still running.
    if (min_age > Clock::duration::zero() && now - changed < min_age) continue;
    if (::unlinkat(dir_fd, name.c_str(), 0) == 0) ++removed;
  }
  ::closedir(dir);  // closes dir_fd too
  return removed;
}

Status write_file_direct(const fs::path& path, std::string_view bytes) {
  Fd fd(open_retry(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
  if (fd.get() < 0) return last_os_error();
  if (auto st = write_all(fd.get(), bytes); !st) return st;
  return close_checked(fd);
}

Result<fs::path> set_aside(const fs::path& link_or_file, std::string_view tag,
                           std::chrono::system_clock::time_point now) {
  // A link to a regular file keeps leading to the same place; the file behind it moves.
  fs::path file = link_or_file;
  if (auto real = final_target(link_or_file); real && *real != link_or_file) {
    struct stat st {};
    if (::stat(real->c_str(), &st) == 0 && S_ISREG(st.st_mode)) file = *real;
  }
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
