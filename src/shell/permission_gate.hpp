#pragma once
// Which of the shell's own "plugin:" commands a page may call. The program's own commands are
// not under this control; the bridge answers only our own page in the first place.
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

// The plugin commands granted to window "main" while it shows our own page.
std::span<const std::string_view> granted_plugin_commands();

bool is_plugin_command(std::string_view name);

// None when the call may go ahead; else the error text of the refusal,
// "Command {command} not allowed by ACL".
std::optional<std::string> check_permission(std::string_view command, const Caller& caller);

}  // namespace vellamorth::shell
