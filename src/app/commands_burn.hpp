#pragma once
// The page's command on the burn and pace of the month.
#include "app/dispatcher.hpp"

namespace vellamorth::app {

// Registers get_burn_summaries.
void register_burn_commands(CommandTable& table);

}  // namespace vellamorth::app
