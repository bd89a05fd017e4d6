#pragma once
// What saves of the data file and the settings file leave behind when they are cut short: each
// save writes a temporary file of a name of its own and renames it into place, so a process
// killed in the middle of a save leaves that file, and nothing else would ever remove it.
#include <chrono>
#include <filesystem>

namespace vellamorth::retainer {

// Files older than this may be removed where no lock of this program's keeps another process's
// save out (the settings folder, the folder a linked data file lives in): far longer than a save
// of these files takes, and a running save changes its file all the while.
inline constexpr std::chrono::minutes kUnguardedLeftoverAge{1};

// Removes the temporary files of cut-short saves. To be called by the process that has just taken
// the lock on `data_folder` (core::InstanceLock): no other save of the data file can be running,
// so every leftover of "vellamorth_data.json" in that folder goes at once. Those beside the file
// a linked data file leads to, and those of the settings file (whose folder has no lock), go only
// once they are kUnguardedLeftoverAge old. Only regular files under the saves' own temporary
// names are removed; a failure to remove one is not reported.
void remove_save_leftovers(const std::filesystem::path& data_folder);

}  // namespace vellamorth::retainer
