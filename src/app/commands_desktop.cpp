/*
 * Gives the page its desktop commands by forwarding each one to a single desktop call and wrapping
 * the result with reply_of. The handlers return a Reply, not a Next, because the command index
 * lists them for the main thread without the store lock; whatever the call costs is spent on that
 * thread.
 */
#include "app/commands_desktop.hpp"

#include "desktop/installer.hpp"

namespace vellamorth::app {

namespace installer = desktop::installer;

void register_desktop_commands(CommandTable& table) {
  // None takes arguments; any that come are ignored.
  register_command(table, "check_install_prompt",
                   [](AppContext&, const Invocation&) -> Reply { return reply_of(desktop::check_install_prompt()); });
  register_command(table, "install_app",
                   [](AppContext&, const Invocation&) -> Reply { return reply_of(installer::install()); });
  register_command(table, "skip_install_prompt",
                   [](AppContext&, const Invocation&) -> Reply { return reply_of(installer::skip_install()); });
  register_command(table, "dock_pin_available", [](AppContext&, const Invocation&) -> Reply {
    return reply_of(installer::is_dock_pin_available());
  });
  register_command(table, "pin_to_dock",
                   [](AppContext&, const Invocation&) -> Reply { return reply_of(installer::pin_to_dock()); });
}

}  // namespace vellamorth::app
