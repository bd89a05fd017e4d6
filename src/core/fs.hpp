#pragma once
// Whole-file reading and writing. Every failure is reported as os_error_text of the failing call.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vellamorth::core {

// Creates the folder with any missing parents, permission bits 0777 (the umask applies).
// An existing folder is success.
Status create_dirs(const std::filesystem::path& dir);

// The whole content of a file (a folder fails with EISDIR's text).
Result<std::string> read_file(const std::filesystem::path& path);

// Replaces `target` whole: writes `bytes` to `temp` (created or truncated, mode 0666 & ~umask),
// flushes it to disk, renames it over `target`, then flushes the containing folder. `target` is
// never opened for writing, so after any failure it holds its previous complete content; a failed
// write or rename may leave `temp` behind. `temp` must be on the same file system as `target`.
Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes,
                         const std::filesystem::path& temp);

// Creates or truncates `path` and writes `bytes` to it (exported documents).
// The same as write_file_atomic for a text produced piece by piece: `produce` is called once with
// a function that appends bytes to the temporary file (it answers the first failure, after which
// it takes nothing more). Each piece is handed to the kernel at once and its write-back started,
// so that writing the disk overlaps producing the rest.
using ByteSink = std::function<Status(std::string_view)>;
Status write_file_atomic_streamed(const std::filesystem::path& target, const std::filesystem::path& temp,
                                  const std::function<Status(const ByteSink&)>& produce);

Status write_file_direct(const std::filesystem::path& path, std::string_view bytes);

// The temporary file used while saving `p`: the same folder and name with ".tmp" added, so that
// "vellamorth_data.json" becomes "vellamorth_data.json.tmp". Adding (rather than replacing the
// extension) keeps the temporary name distinct from the target for any name.
std::filesystem::path json_temp_path(const std::filesystem::path& p);

// Moves `file` aside within its folder to "<name>.<tag>-<utc_compact(now)>", adding "-1", "-2",
// ... when that name is taken; an existing file is never replaced. Returns the new path.
Result<std::filesystem::path> set_aside(const std::filesystem::path& file, std::string_view tag,
                                        std::chrono::system_clock::time_point now);

}  // namespace vellamorth::core
