// Backups: the store written whole into the export folder, and a backup read back in its place.
#include "retainer/backup.hpp"

#include <fmt/format.h>

#include <utility>
#include <variant>

#include "core/clock.hpp"
#include "core/fs.hpp"
#include "core/text.hpp"
#include "core/timestamp.hpp"
#include "retainer/config.hpp"
#include "retainer/data_store.hpp"
#include "retainer/folders.hpp"

namespace vellamorth::retainer {

std::string backup_file_name(std::chrono::system_clock::time_point now) {
  return fmt::format("vellamorth-backup-{}.json", core::utc_compact(now));
}

Result<std::string> BackupOperations::export_data_backup(const std::optional<std::string>& export_folder) const {
  auto folder = export_dir(Config::load().export_folder, export_folder);
  if (!folder) return make_error(folder.error());
  return write_export(*folder, backup_file_name(core::now()), write_store_data(store_of(*this).data));
}

Status BackupOperations::restore_data_backup(std::string_view path) {
  const std::string trimmed = core::trim(path);
  if (trimmed.empty()) return make_error(std::string(kNoBackupPath));
  auto file = core::path_from_text(trimmed);
  if (!file) return make_error(fmt::format("Cannot read backup {}: {}", trimmed, file.error()));
  auto read = read_data_file(*file);
  if (auto* failed = std::get_if<DataFileError>(&read)) {
    if (failed->fault == DataFileFault::Unreadable) {
      return make_error(fmt::format("Cannot read backup {}: {}", trimmed, failed->text));
    }
    return make_error(fmt::format("Backup is not a valid Vellamorth data file: {}", failed->text));
  }
  // All three at once, exactly as the backup holds them; the store keeps its own path.
  StoreData restored = std::get<StoreData>(std::move(read));
  return store_of(*this).exchange_and_save([&](StoreData& data) { std::swap(data, restored); });
}

}  // namespace vellamorth::retainer
