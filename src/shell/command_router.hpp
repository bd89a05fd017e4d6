#pragma once
// Where one request of the page goes: the permission gate, then the shell's own services for
// "plugin:" names, else the command dispatcher, which may decline a name it does not know.
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/invocation.hpp"
#include "core/result.hpp"
#include "shell/permission_gate.hpp"

namespace vellamorth::shell {

// Takes one invocation; false when no command has that name (the invocation is then not
// replied to and the shell answers "Command {name} not found").
using Dispatcher = std::function<bool(app::Invocation&&)>;

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct DialogOptions {
  bool multiple = false;
  bool directory = false;
  std::vector<DialogFilter> filters;
  std::optional<std::string> default_path;
  std::optional<std::string> title;
};

// The native side of the dialog and opener services. Each replies exactly once.
class PluginServices {
 public:
  virtual ~PluginServices() = default;
  // Replies with the chosen path (a list of paths when `multiple`), or null on cancel.
  virtual void dialog_open(const DialogOptions& options, app::ReplyFn reply) = 0;
  virtual void open_url(const std::string& url, app::ReplyFn reply) = 0;
  virtual void reveal_items(const std::vector<std::filesystem::path>& paths, app::ReplyFn reply) = 0;
  virtual void open_path(const std::filesystem::path& path, app::ReplyFn reply) = 0;
};

// One request as the page sends it: the JSON text {"cmd": name, "args": {...}}.
struct BridgeMessage {
  std::string cmd;
  nlohmann::json args = nlohmann::json::object();
};
Result<BridgeMessage> parse_bridge_message(std::string_view text);

Result<DialogOptions> parse_dialog_options(const nlohmann::json& args);

class CommandRouter {
 public:
  CommandRouter(std::string version, Dispatcher dispatcher, PluginServices* services)
      : version_(std::move(version)), dispatcher_(std::move(dispatcher)), services_(services) {}

  // Handles one request; `reply` is called exactly once (now or later, from any thread).
  void route(const Caller& caller, BridgeMessage message, app::ReplyFn reply);

 private:
  void run_plugin(const std::string& cmd, const nlohmann::json& args, app::ReplyFn reply);

  std::string version_;
  Dispatcher dispatcher_;
  PluginServices* services_;
};

}  // namespace vellamorth::shell
