#pragma once
// The page's commands on the rows of a week.
#include "app/dispatcher.hpp"

namespace vellamorth::app {

// Registers get_week_rows, save_week_rows and copy_last_week.
void register_week_commands(CommandTable& table);

}  // namespace vellamorth::app
