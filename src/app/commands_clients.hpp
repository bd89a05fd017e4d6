#pragma once
// The page's commands on clients.
#include "app/dispatcher.hpp"

namespace vellamorth::app {

// Registers get_clients, save_client and delete_client.
void register_client_commands(CommandTable& table);

}  // namespace vellamorth::app
