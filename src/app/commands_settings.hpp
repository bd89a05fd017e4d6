#pragma once
// The settings commands of the page: get_config, save_ui_prefs, set_onboarding_completed.
#include "app/dispatcher.hpp"

namespace vellamorth::app {

void register_settings_commands(CommandTable& table);

}  // namespace vellamorth::app
