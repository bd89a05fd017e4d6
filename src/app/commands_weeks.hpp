#pragma once
// The page's commands on weeks, clients and burn summaries.
#include "app/dispatcher.hpp"

namespace vellamorth::app {

// Registers get_week_rows, save_week_rows, copy_last_week, get_clients, save_client,
// delete_client and get_burn_summaries.
void register_week_commands(CommandTable& table);

}  // namespace vellamorth::app
