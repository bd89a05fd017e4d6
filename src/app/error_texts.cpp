/*
 * Builds the refusal texts; the two detail functions supply the last part of an invalid_args text.
 */
#include "app/error_texts.hpp"

#include <fmt/format.h>

namespace vellamorth::app {

std::string command_not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

// The key comes first here, but the command comes first in the detail functions. A missing taxRate
// ends in "command save_config missing required key taxRate".
std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail);
}

std::string missing_key_detail(std::string_view command, std::string_view key) {
  return fmt::format("command {} missing required key {}", command, key);
}

std::string bytes_payload_detail(std::string_view command, std::string_view key) {
  return fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command, key);
}

}  // namespace vellamorth::app
