#pragma once
// Which of the shell's own "plugin:" commands a page may call. The program's own commands are
// not under this control; the bridge answers only our own page in the first place.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vellamorth::shell {

// Who sent a request: the label of its window and whether that window shows our own page.
struct Caller {
  std::string window_label;
  bool own_page = false;
};

// The shell's own "plugin:" commands, each named once: the router runs them (command_router.hpp)
// and the gate grants all of them, and no other, to window "main" while it shows our own page.
namespace plugin_command {
inline constexpr std::string_view kAppVersion = "plugin:app|version";
inline constexpr std::string_view kDialogOpen = "plugin:dialog|open";
inline constexpr std::string_view kOpenUrl = "plugin:opener|open_url";
inline constexpr std::string_view kRevealItemInDir = "plugin:opener|reveal_item_in_dir";
inline constexpr std::string_view kOpenPath = "plugin:opener|open_path";
inline constexpr std::array<std::string_view, 5> kAll{kAppVersion, kDialogOpen, kOpenUrl, kRevealItemInDir, kOpenPath};
}  // namespace plugin_command

// The plugin commands granted to window "main" while it shows our own page.
std::span<const std::string_view> granted_plugin_commands();

bool is_plugin_command(std::string_view name);

// None when the call may go ahead; else the error text of the refusal,
// "Command {command} not allowed by ACL".
std::optional<std::string> check_permission(std::string_view command, const Caller& caller);

}  // namespace vellamorth::shell
