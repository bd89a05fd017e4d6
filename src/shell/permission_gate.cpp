/*
 * Decides by exact name, window label and page origin whether a "plugin:" command may run; other
 * names pass straight through.
 */
#include "shell/permission_gate.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vellamorth::shell {

std::span<const std::string_view> granted_plugin_commands() { return plugin_command::kAll; }

// A name shorter than seven characters is compared whole, so it simply does not match.
bool is_plugin_command(std::string_view name) { return name.substr(0, 7) == "plugin:"; }

std::optional<std::string> check_permission(std::string_view command, const Caller& caller) {
  if (!is_plugin_command(command)) return std::nullopt;
  const bool granted =
      caller.window_label == "main" && caller.own_page &&
      std::find(plugin_command::kAll.begin(), plugin_command::kAll.end(), command) != plugin_command::kAll.end();
  if (granted) return std::nullopt;
  return fmt::format("Command {} not allowed by ACL", command);
}

}  // namespace vellamorth::shell
