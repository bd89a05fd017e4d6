/*
 * Turns the page's JSON text into a command name with arguments and brings each request to a
 * refusal, a desktop service or the command dispatcher. route asks check_permission first, so
 * run_plugin sees only names that passed. run_plugin reads and checks the arguments before it
 * calls a service. The reply callback moves along with the request, so the step that ends a
 * request is also the one that answers it; parse failures travel back as error Results and become
 * error replies there.
 */
#include "shell/command_router.hpp"

#include <fmt/format.h>

#include <memory>
#include <utility>

#include "app/args.hpp"
#include "app/error_texts.hpp"
#include "core/json.hpp"
#include "core/json_value.hpp"
#include "shell/scopes.hpp"

namespace vellamorth::shell {

using nlohmann::json;

namespace {

// The dialog service's options as the page sends them, described for the record layer. Absent
// and null options take the dialog's defaults; a filter must name its extensions.
struct DialogFilterArg {
  std::string name;
  std::optional<std::vector<std::string>> extensions;
};

struct DialogOptionsArg {
  std::optional<bool> multiple;
  std::optional<bool> directory;
  std::optional<std::vector<DialogFilterArg>> filters;
  std::optional<std::string> defaultPath;
  std::optional<std::string> title;
};

}  // namespace
}  // namespace vellamorth::shell

namespace vellamorth::json {
// Both specialisations must stand in the record layer's namespace, so the shell's is left above
// and entered again below. They have to precede parse_dialog_options, whose app::arg call depends
// on them.
template <>
struct Record<shell::DialogFilterArg> {
  static constexpr std::string_view name = "DialogFilter";
  static constexpr auto fields = std::make_tuple(field("name", &shell::DialogFilterArg::name),
                                                 field("extensions", &shell::DialogFilterArg::extensions));
};
template <>
struct Record<shell::DialogOptionsArg> {
  static constexpr std::string_view name = "DialogOptions";
  static constexpr auto fields = std::make_tuple(
      field("multiple", &shell::DialogOptionsArg::multiple), field("directory", &shell::DialogOptionsArg::directory),
      field("filters", &shell::DialogOptionsArg::filters), field("defaultPath", &shell::DialogOptionsArg::defaultPath),
      field("title", &shell::DialogOptionsArg::title));
};
}  // namespace vellamorth::json

namespace vellamorth::shell {
namespace {

// The command's name as its argument errors give it: "open_url" for "plugin:opener|open_url".
std::string short_name(const std::string& cmd) {
  auto bar = cmd.find('|');
  return bar == std::string::npos ? cmd : cmd.substr(bar + 1);
}

}  // namespace

Result<BridgeMessage> parse_bridge_message(std::string_view text) {
  // Qualified in full because plain json means nlohmann::json in this namespace.
  auto parsed = vellamorth::json::parse_value(text);
  if (!parsed) return make_error("Invalid command message: " + parsed.error());
  json& doc = *parsed;
  if (!doc.is_object()) return make_error("Invalid command message: expected an object");
  auto cmd = doc.find("cmd");
  if (cmd == doc.end() || !cmd->is_string()) return make_error("Invalid command message: missing cmd");
  BridgeMessage m;
  m.cmd = cmd->get<std::string>();
  auto args = doc.find("args");
  // An absent or null args keeps the empty object a BridgeMessage starts with:
  // {"cmd":"a","args":null} gives cmd "a" and args {}. Other JSON types pass unchecked here.
  if (args != doc.end() && !args->is_null()) m.args = std::move(*args);
  return m;
}

Result<DialogOptions> parse_dialog_options(const json& args) {
  // The result has two layers: the outer one holds an error for options that do not fit the
  // record, the inner optional is empty when no options were given. Hence the two tests, and the
  // double dereference after them.
  auto given = app::arg<std::optional<DialogOptionsArg>>("open", args, "options");
  if (!given) return make_error(given.error());
  DialogOptions o;
  if (!*given) return o;
  DialogOptionsArg& a = **given;
  o.multiple = a.multiple.value_or(false);
  o.directory = a.directory.value_or(false);
  o.default_path = std::move(a.defaultPath);
  o.title = std::move(a.title);
  for (DialogFilterArg& f : a.filters.value_or(std::vector<DialogFilterArg>{})) {
    // One filter without extensions fails the whole call, while an empty list is accepted.
    if (!f.extensions) {
      return make_error(app::invalid_args("options", "open", "each filter needs a list of extensions"));
    }
    o.filters.push_back(DialogFilter{std::move(f.name), std::move(*f.extensions)});
  }
  return o;
}

void CommandRouter::route(const Caller& caller, BridgeMessage message, app::ReplyFn reply) {
  if (auto refused = check_permission(message.cmd, caller)) {
    reply(app::Reply::error(*refused));
    return;
  }
  if (is_plugin_command(message.cmd)) {
    run_plugin(message.cmd, message.args, std::move(reply));
    return;
  }
  // The dispatcher may drop the invocation without replying when it knows no such name, so the
  // shell keeps its own way to the reply.
  auto shared = std::make_shared<app::ReplyFn>(std::move(reply));
  // The name is copied, not moved, because it is still needed for the error text below. The
  // callback shares ownership of the reply, so it stays valid if the dispatcher answers after
  // route has returned.
  app::Invocation inv{message.cmd, std::move(message.args), [shared](app::Reply r) { (*shared)(std::move(r)); }};
  const std::string name = message.cmd;
  // An empty dispatcher counts as one that knows no command. A dispatcher must not reply and then
  // return false, or the request would be answered twice.
  if (!dispatcher_ || !dispatcher_(std::move(inv))) {
    (*shared)(app::Reply::error(app::command_not_found(name)));
  }
}

void CommandRouter::run_plugin(const std::string& cmd, const json& args, app::ReplyFn reply) {
  if (cmd == plugin_command::kAppVersion) {
    // Dumped through json so that the reply is a quoted JSON string: version 1.2 is sent as "1.2"
    // with its quotes. This command needs no services, so it is handled before the null check.
    reply(app::Reply::value(json(version_).dump()));
    return;
  }
  if (services_ == nullptr) {
    reply(app::Reply::error(app::command_not_found(cmd)));
    return;
  }
  const std::string name = short_name(cmd);
  if (cmd == plugin_command::kDialogOpen) {
    auto options = parse_dialog_options(args);
    if (!options) return reply(app::Reply::error(options.error()));
    services_->dialog_open(*options, std::move(reply));
  } else if (cmd == plugin_command::kOpenUrl) {
    auto url = app::arg<std::string>(name, args, "url");
    if (!url) return reply(app::Reply::error(url.error()));
    if (!url_in_open_scope(*url)) {
      return reply(app::Reply::error(fmt::format("Not allowed to open url {}", *url)));
    }
    services_->open_url(*url, std::move(reply));
  } else if (cmd == plugin_command::kOpenPath) {
    auto path = app::arg<std::string>(name, args, "path");
    if (!path) return reply(app::Reply::error(path.error()));
    auto resolved = resolve_written_file(*path);
    if (!resolved) return reply(app::Reply::error(resolved.error()));
    services_->open_path(*resolved, std::move(reply));
  } else if (cmd == plugin_command::kRevealItemInDir) {
    // A list under "paths", or a single "path".
    std::vector<std::string> given;
    // When both keys are present, "paths" wins and "path" is not read.
    if (app::find_arg(args, "paths") != nullptr) {
      auto paths = app::arg<std::vector<std::string>>(name, args, "paths");
      if (!paths) return reply(app::Reply::error(paths.error()));
      given = std::move(*paths);
    } else {
      auto path = app::arg<std::string>(name, args, "path");
      if (!path) {
        return reply(app::Reply::error(app::invalid_args("paths", name, app::missing_key_detail(name, "paths"))));
      }
      given.push_back(std::move(*path));
    }
    std::vector<std::filesystem::path> resolved;
    // Every path is resolved before the service is called, so one refused path fails the request
    // with nothing shown. An empty list passes through to reveal_items.
    for (const auto& p : given) {
      auto ok = resolve_written_file(p);
      if (!ok) return reply(app::Reply::error(ok.error()));
      resolved.push_back(*ok);
    }
    services_->reveal_items(resolved, std::move(reply));
  } else {
    reply(app::Reply::error(app::command_not_found(cmd)));
  }
}

}  // namespace vellamorth::shell
