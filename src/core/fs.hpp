#pragma once
// Whole-file reading and writing. Every failure is reported as os_error_text of the failing call.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vellamorth::core {

// Creates the folder with any missing parents, permission bits 0777 (the umask applies).
// An existing folder is success.
Status create_dirs(const std::filesystem::path& dir);

// The largest file any reader takes in: no device or growing file can exhaust memory.
inline constexpr std::uint64_t kMaxReadBytes = std::uint64_t{1} << 30;

// The whole content of a regular file (through any symbolic links). Nothing else is opened or
// read, and opening never waits: a folder fails with EISDIR's text, a FIFO, socket or device
// with "not a regular file". More than `limit` bytes, even when the file grows while it is read,
// fail with EFBIG's text. The text comes with room for at least `spare` more bytes (a parser that
// reads past the end needs it).
Result<std::string> read_file(const std::filesystem::path& path, std::uint64_t limit = kMaxReadBytes,
                              std::size_t spare = 0);

// A file opened for reading by open_regular_file; closed when it goes.
class OpenFile {
 public:
  OpenFile() = default;
  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();

  // Reads up to `size` bytes from `offset` on into `buf`: how many were read, 0 at the end.
  Result<std::size_t> read_at(std::uint64_t offset, char* buf, std::size_t size) const;

 private:
  friend Result<OpenFile> open_regular_file(const std::filesystem::path&);
  explicit OpenFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Opens a regular file (through any symbolic links) for reading as read_file does, with the same
// checks and errors: opening never waits, and a folder, FIFO, socket or device is refused, also
// when the name is swapped for one between the look and the opening.
Result<OpenFile> open_regular_file(const std::filesystem::path& path);

// A file's text in memory of its own, followed by at least the padding asked for of readable
// zero bytes (a parser that reads past the end of its input in blocks needs them).
class PaddedText {
 public:
  PaddedText() = default;
  PaddedText(PaddedText&& other) noexcept;
  PaddedText& operator=(PaddedText&& other) noexcept;
  PaddedText(const PaddedText&) = delete;
  PaddedText& operator=(const PaddedText&) = delete;
  ~PaddedText();

  std::string_view text() const { return {data_, size_}; }
  // The bytes readable from the text's start, the padding included.
  std::size_t capacity() const { return mapped_; }

  // Gives the memory of the pages that lie wholly within `part` (a part of the text) back to the
  // system: they read as zero bytes from then on. Safe to call from several threads at once.
  void give_back(std::string_view part) const;

 private:
  friend Result<PaddedText> read_file_padded(const std::filesystem::path&, std::size_t, std::uint64_t);
  void release();

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;
};

// read_file for a large text that is parsed where it stands: the same checks and errors, the
// bytes read straight into memory that comes in huge pages where the kernel has them.
Result<PaddedText> read_file_padded(const std::filesystem::path& path, std::size_t padding,
                                    std::uint64_t limit = kMaxReadBytes);

// Why a text cannot name a file: the system's calls end a name at a NUL character, so the text
// would reach another file than it names.
inline constexpr std::string_view kNulInPath = "the path contains a NUL character";

// The path a text names, for a text that comes from outside (a command's argument, a setting).
// A text holding a NUL character is refused with kNulInPath.
Result<std::filesystem::path> path_from_text(std::string_view text);

// The path a symbolic link finally leads to, following a chain of links (relative ones from the
// folder of the link). A path that is no link is its own target; the last one need not exist. A
// loop fails with ELOOP's text.
Result<std::filesystem::path> final_target(const std::filesystem::path& path);

// Replaces `target` whole: writes `bytes` to a new temporary file of a unique name in the
// target's folder (created exclusively, with the permission bits of the file it replaces, or
// 0666 & ~umask for a new file), flushes it to disk, renames it over `target`, then flushes the
// folder. `target` is never opened for writing, so after any failure it holds its previous
// complete content, and the temporary file is removed on every failure. When `target` is a
// symbolic link, the file it leads to is replaced and the link stays as it is.
Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// What write_file_atomic_streamed hands its producer: it appends pieces of text to the temporary
// file, each handed to the kernel at once on a thread of its own.
class PieceWriter;
class ByteSink {
 public:
  // The size of the buffer lent to the producer.
  static constexpr std::size_t kPieceSize = std::size_t{512} << 10;

  // Appends `piece`; answers the first failed write, after which it takes nothing more. A piece
  // produced at the start of buffer() is taken as it stands, without a copy, and buffer() then
  // holds another buffer of kPieceSize bytes to go on in (what it holds is undefined).
  Status operator()(std::string_view piece) const;
  // Working space lent to the producer, kPieceSize bytes long.
  std::string& buffer() const;

  explicit ByteSink(PieceWriter& writer) : writer_(&writer) {}

 private:
  PieceWriter* writer_;
};

// The same as write_file_atomic for a text produced piece by piece: `produce` is called once with
// a sink that appends bytes to the temporary file. Each piece is handed to the kernel at once and
// its write-back started, so that writing the disk overlaps producing the rest.
Status write_file_atomic_streamed(const std::filesystem::path& target,
                                  const std::function<Status(const ByteSink&)>& produce);

// Removes what saves of `target` by the two writers above left behind when they were cut short
// (the process killed, the machine switched off): the regular files beside `target` under the
// names those saves give their temporary files, last changed at least `min_age` before `now`.
// Nothing else is touched: no other name, and no folder, link, FIFO or device of such a name.
// `target` is taken as it is: the saves of a symbolic link leave their files beside the file it
// leads to (see final_target). Returns how many files were removed.
std::size_t remove_temp_leftovers(const std::filesystem::path& target, std::chrono::system_clock::duration min_age,
                                  std::chrono::system_clock::time_point now);

// Creates or truncates `path` and writes `bytes` to it (exported documents).
Status write_file_direct(const std::filesystem::path& path, std::string_view bytes);

// Moves `file` aside within its folder to "<name>.<tag>-<utc_compact(now)>", adding "-1", "-2",
// ... when that name is taken; an existing file is never replaced. Returns the new path. When
// `file` is a symbolic link to a regular file, that file is moved aside within its own folder
// instead, so that the link goes on leading to where the next write puts the new content; a link
// to anything else (a device, a FIFO, nothing) is moved aside itself.
Result<std::filesystem::path> set_aside(const std::filesystem::path& file, std::string_view tag,
                                        std::chrono::system_clock::time_point now);

}  // namespace vellamorth::core
