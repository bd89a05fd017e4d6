#pragma once
// Backups of the whole store and restoring one.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vellamorth::retainer {

inline constexpr std::string_view kNoBackupPath = "Choose a backup file to restore";

// "vellamorth-backup-{UTC %Y%m%d-%H%M%S}.json" for the time of `now`.
std::string backup_file_name(std::chrono::system_clock::time_point now);

// The operations of DataStore on backups.
class BackupOperations {
 public:
  // Writes the store, in the data file's form, to a file named after the current UTC time in the
  // export folder (export_dir of the `export_folder` setting and `export_folder`), created or
  // replaced; returns its path. The store is only read.
  Result<std::string> export_data_backup(const std::optional<std::string>& export_folder) const;

  // Replaces the clients, weeks and invoices with those of the backup at `path` (trimmed) and
  // saves. Fails with "Choose a backup file to restore", "Cannot read backup {path}: {reason}" or
  // "Backup is not a valid Vellamorth data file: {reason}" before anything changes; when the save
  // fails, the store keeps what it held before, so a failed restore changes nothing.
  Status restore_data_backup(std::string_view path);

 protected:
  BackupOperations() = default;
};

}  // namespace vellamorth::retainer
