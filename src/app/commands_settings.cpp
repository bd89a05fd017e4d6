#include "app/commands_settings.hpp"

#include "retainer/config.hpp"

namespace vellamorth::app {

void register_settings_commands(CommandTable& table) {
  // Takes no arguments and ignores any that come.
  register_command(table, "get_config",
                   [](AppContext&, const Invocation&) -> Reply { return reply_of(retainer::get_config()); });

  register_command(table, "save_ui_prefs", [](AppContext&, const Invocation& inv) -> Reply {
    auto a = args<bool, bool, bool, bool, std::string, bool>(
        inv, {"compactView", "notesWrap", "burnCompact", "clientTabs", "activeClientId", "autoSave"});
    if (!a) return Reply::error(a.error());
    const auto& [compact_view, notes_wrap, burn_compact, client_tabs, active_client_id, auto_save] = *a;
    return reply_of(
        retainer::save_ui_prefs(compact_view, notes_wrap, burn_compact, client_tabs, active_client_id, auto_save));
  });

  register_command(table, "set_onboarding_completed", [](AppContext&, const Invocation&) -> Reply {
    return reply_of(retainer::set_onboarding_completed());
  });
}

}  // namespace vellamorth::app
