#include "shell/permission_gate.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace vellamorth::shell {

namespace {
constexpr std::array<std::string_view, 5> kGranted{
    "plugin:app|version",      "plugin:dialog|open", "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir",
    "plugin:opener|open_path",
};
}  // namespace

std::span<const std::string_view> granted_plugin_commands() { return kGranted; }

bool is_plugin_command(std::string_view name) { return name.substr(0, 7) == "plugin:"; }

std::optional<std::string> check_permission(std::string_view command, const Caller& caller) {
  if (!is_plugin_command(command)) return std::nullopt;
  const bool granted = caller.window_label == "main" && caller.own_page &&
                       std::find(kGranted.begin(), kGranted.end(), command) != kGranted.end();
  if (granted) return std::nullopt;
  return fmt::format("Command {} not allowed by ACL", command);
}

}  // namespace vellamorth::shell
