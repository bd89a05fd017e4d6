#pragma once
// The commands of the desktop integration, all on the main thread: check_install_prompt,
// install_app, skip_install_prompt, dock_pin_available and pin_to_dock.
#include "app/dispatcher.hpp"

namespace vellamorth::app {

void register_desktop_commands(CommandTable& table);

}  // namespace vellamorth::app
