#pragma once
// The files that the program itself wrote during this run (exported documents, the month CSV,
// backups). The page may ask the shell to open or reveal only these, so a command that writes a
// file the page will want to open records it here with `note_written_file`.
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "core/fs.hpp"

namespace vellamorth::app {

namespace detail {
struct WrittenFiles {
  std::mutex mutex;
  std::set<std::string> paths;  // resolved (symbolic links followed) absolute paths
};
inline WrittenFiles& written_files() {
  static WrittenFiles files;
  return files;
}
inline std::string resolved(const std::filesystem::path& p) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(p, ec);
  if (ec) return {};
  auto canon = std::filesystem::weakly_canonical(abs, ec);
  return ec ? abs.lexically_normal().string() : canon.string();
}
}  // namespace detail

// Records a file that the program has just written. Safe from any thread.
inline void note_written_file(const std::filesystem::path& path) {
  std::string key = detail::resolved(path);
  if (key.empty()) return;
  auto& files = detail::written_files();
  std::lock_guard lock(files.mutex);
  files.paths.insert(std::move(key));
}

// True when `path` names (after following symbolic links) a file recorded during this run.
inline bool was_written_this_run(const std::filesystem::path& path) {
  std::string key = detail::resolved(path);
  if (key.empty()) return false;
  auto& files = detail::written_files();
  std::lock_guard lock(files.mutex);
  return files.paths.count(key) != 0;
}

// The resolved path of `path` when it names a regular file recorded during this run (a relative
// path counts from the working folder); none otherwise.
inline std::optional<std::filesystem::path> written_regular_file(const std::filesystem::path& path) {
  if (!core::path_from_text(path.native())) return std::nullopt;  // the system would reach another file
  std::error_code ec;
  auto canon = std::filesystem::canonical(path, ec);
  if (ec || !std::filesystem::is_regular_file(canon, ec) || ec) return std::nullopt;
  if (!was_written_this_run(canon)) return std::nullopt;
  return canon;
}

// Forgets every recorded file (tests).
inline void forget_written_files() {
  auto& files = detail::written_files();
  std::lock_guard lock(files.mutex);
  files.paths.clear();
}

}  // namespace vellamorth::app
