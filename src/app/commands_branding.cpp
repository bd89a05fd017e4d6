/*
 * Connects the page's logo check to the branding code: a path argument that fails to decode is
 * answered before any image is looked at.
 */
#include "app/commands_branding.hpp"

#include <string>

#include "retainer/branding.hpp"

namespace vellamorth::app {

void register_branding_commands(CommandTable& table) {
  register_command(table, "validate_branding_image", [](AppContext&, const Invocation& inv) -> Reply {
    auto path = arg<std::string>(inv, "path");
    if (!path) return Reply::error(path.error());
    return reply_of(retainer::validate_branding_image(*path));
  });
}

}  // namespace vellamorth::app
