// The program's command table: the commands of each area are registered here, one line per area
// (the index of every command and the file of its handler stands in command_index.hpp).
#include "app/commands_backup.hpp"
#include "app/commands_branding.hpp"
#include "app/commands_burn.hpp"
#include "app/commands_clients.hpp"
#include "app/commands_desktop.hpp"
#include "app/commands_exports.hpp"
#include "app/commands_invoices.hpp"
#include "app/commands_settings.hpp"
#include "app/commands_update.hpp"
#include "app/commands_weeks.hpp"
#include "app/dispatcher.hpp"

namespace vellamorth::app {

CommandTable make_command_table() {
  CommandTable table;
  register_settings_commands(table);
  register_client_commands(table);
  register_week_commands(table);
  register_burn_commands(table);
  register_invoice_commands(table);
  register_update_commands(table);
  register_desktop_commands(table);
  register_export_commands(table);
  register_branding_commands(table);
  register_backup_commands(table);
  return table;
}

}  // namespace vellamorth::app
