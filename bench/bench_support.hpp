#pragma once
// Pieces the benchmark programs share: a temporary folder and the raw-write baseline.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace vellamorth::bench {

// A new empty folder under the system's temporary folder.
inline std::filesystem::path make_temp_dir() {
  std::string templ = (std::filesystem::temp_directory_path() / "vellamorth-bench-XXXXXX").string();
  if (!::mkdtemp(templ.data())) std::abort();
  return templ;
}

// The baseline of a save: the same bytes written to a temporary file in `dir`, flushed to disk and
// renamed over a target, with nothing else around it. False when any step fails.
inline bool raw_write_fsync_rename_once(const std::filesystem::path& dir, std::string_view bytes) {
  const std::filesystem::path tmp = dir / "raw.json.tmp";
  const std::filesystem::path target = dir / "raw.json";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written =
      ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && written && ::rename(tmp.c_str(), target.c_str()) == 0;
}

inline void raw_write_fsync_rename(benchmark::State& state, const std::filesystem::path& dir, std::string_view bytes) {
  for (auto _ : state)
    if (!raw_write_fsync_rename_once(dir, bytes)) state.SkipWithError("raw write failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The baseline of an export: the same bytes written to `file` (created or truncated) in one go,
// without flushing to disk, as exports are written.
inline void raw_write_direct(benchmark::State& state, const std::filesystem::path& file, std::string_view bytes) {
  for (auto _ : state) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::close(fd) != 0)
      state.SkipWithError("raw write failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

}  // namespace vellamorth::bench
