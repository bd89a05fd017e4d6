#pragma once
// The settings commands of the page: get_config, save_ui_prefs and set_onboarding_completed on the
// main thread, and the settings form, save_config, as an async task.
#include "app/dispatcher.hpp"

namespace vellamorth::app {

void register_settings_commands(CommandTable& table);

}  // namespace vellamorth::app
