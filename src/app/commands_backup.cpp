// The page's backup commands: each decodes its argument without the store lock, then runs one
// store operation under it. A written backup is recorded like every export, so that the page may
// show it in its folder.
#include "app/commands_backup.hpp"

#include <optional>
#include <string>

#include "app/commands_exports.hpp"
#include "retainer/data_store.hpp"

namespace vellamorth::app {

using retainer::DataStore;

void register_backup_commands(CommandTable& table) {
  register_command(table, "export_data_backup", [](AppContext&, const Invocation& inv) -> Next {
    auto folder = arg<std::optional<std::string>>(inv, "exportFolder");
    if (!folder) return Next::error(folder.error());
    return export_step([folder = std::move(*folder)](DataStore& ds) { return ds.export_data_backup(folder); });
  });

  register_command(table, "restore_data_backup", [](AppContext&, const Invocation& inv) -> Next {
    auto path = arg<std::string>(inv, "backupPath");
    if (!path) return Next::error(path.error());
    return Next::locked([path = std::move(*path)](DataStore& ds) { return ds.restore_data_backup(path); });
  });
}

}  // namespace vellamorth::app
