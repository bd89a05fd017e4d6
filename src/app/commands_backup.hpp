#pragma once
// The page's backup commands: export_data_backup and restore_data_backup.
#include "app/dispatcher.hpp"

namespace vellamorth::app {

void register_backup_commands(CommandTable& table);

}  // namespace vellamorth::app
