#pragma once
// The commands on the program's own versions: get_changelog and check_for_update.
#include "app/dispatcher.hpp"

namespace vellamorth::app {

void register_update_commands(CommandTable& table);

}  // namespace vellamorth::app
