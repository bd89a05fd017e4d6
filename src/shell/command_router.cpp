#include "shell/command_router.hpp"

#include "shell/scopes.hpp"

#include <memory>
#include <utility>

#include <fmt/format.h>

namespace vellamorth::shell {

using nlohmann::json;

namespace {

std::string describe(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return fmt::format("boolean `{}`", v.get<bool>());
    case json::value_t::string: return fmt::format("string \"{}\"", v.get_ref<const std::string&>());
    case json::value_t::number_integer: return fmt::format("integer `{}`", v.get<std::int64_t>());
    case json::value_t::number_unsigned: return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case json::value_t::number_float: return fmt::format("floating point `{}`", v.get<double>());
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

// Argument errors of the shell's services, worded as for the program's own commands.
struct ArgReader {
  std::string command;  // the short name, e.g. "open_url"
  const json& args;

  std::string error(const std::string& key, const std::string& detail) const {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail);
  }
  std::string missing(const std::string& key) const {
    return error(key, fmt::format("command {} missing required key {}", command, key));
  }
  std::string wrong_type(const std::string& key, const json& v, const char* expected) const {
    return error(key, fmt::format("invalid type: {}, expected {}", describe(v), expected));
  }
  const json* get(const std::string& key) const {
    if (!args.is_object()) return nullptr;
    auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
  }
  Result<std::string> text(const std::string& key) const {
    const json* v = get(key);
    if (v == nullptr) return make_error(missing(key));
    if (!v->is_string()) return make_error(wrong_type(key, *v, "a string"));
    return v->get<std::string>();
  }
};

std::string short_name(const std::string& cmd) {
  auto bar = cmd.find('|');
  return bar == std::string::npos ? cmd : cmd.substr(bar + 1);
}

Result<bool> optional_bool(const ArgReader& r, const json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return false;
  if (!it->is_boolean()) return make_error(r.wrong_type(fmt::format("options.{}", key), *it, "a boolean"));
  return it->get<bool>();
}

Result<std::optional<std::string>> optional_text(const ArgReader& r, const json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return make_error(r.wrong_type(fmt::format("options.{}", key), *it, "a string"));
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

Result<BridgeMessage> parse_bridge_message(std::string_view text) {
  json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return make_error("Invalid command message: not JSON");
  if (!doc.is_object()) return make_error("Invalid command message: expected an object");
  auto cmd = doc.find("cmd");
  if (cmd == doc.end() || !cmd->is_string()) return make_error("Invalid command message: missing cmd");
  BridgeMessage m;
  m.cmd = cmd->get<std::string>();
  auto args = doc.find("args");
  if (args != doc.end() && !args->is_null()) m.args = std::move(*args);
  return m;
}

Result<DialogOptions> parse_dialog_options(const json& args) {
  ArgReader r{"open", args};
  const json* opts = r.get("options");
  DialogOptions o;
  if (opts == nullptr || opts->is_null()) return o;
  if (!opts->is_object()) return make_error(r.wrong_type("options", *opts, "a map"));
  auto multiple = optional_bool(r, *opts, "multiple");
  if (!multiple) return make_error(multiple.error());
  auto directory = optional_bool(r, *opts, "directory");
  if (!directory) return make_error(directory.error());
  auto default_path = optional_text(r, *opts, "defaultPath");
  if (!default_path) return make_error(default_path.error());
  auto title = optional_text(r, *opts, "title");
  if (!title) return make_error(title.error());
  o.multiple = *multiple;
  o.directory = *directory;
  o.default_path = *default_path;
  o.title = *title;
  auto filters = opts->find("filters");
  if (filters != opts->end() && !filters->is_null()) {
    if (!filters->is_array()) return make_error(r.wrong_type("options.filters", *filters, "a sequence"));
    for (const json& f : *filters) {
      if (!f.is_object()) return make_error(r.wrong_type("options.filters", f, "a map"));
      DialogFilter df;
      auto name = f.find("name");
      if (name != f.end() && name->is_string()) df.name = name->get<std::string>();
      auto exts = f.find("extensions");
      if (exts == f.end() || !exts->is_array()) {
        return make_error(r.error("options.filters", "each filter needs a list of extensions"));
      }
      for (const json& e : *exts) {
        if (!e.is_string()) return make_error(r.wrong_type("options.filters", e, "a string"));
        df.extensions.push_back(e.get<std::string>());
      }
      o.filters.push_back(std::move(df));
    }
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
  app::Invocation inv{message.cmd, std::move(message.args), [shared](app::Reply r) { (*shared)(std::move(r)); }};
  const std::string name = message.cmd;
  if (!dispatcher_ || !dispatcher_(std::move(inv))) {
    (*shared)(app::Reply::error(fmt::format("Command {} not found", name)));
  }
}

void CommandRouter::run_plugin(const std::string& cmd, const json& args, app::ReplyFn reply) {
  ArgReader r{short_name(cmd), args};
  if (cmd == "plugin:app|version") {
    reply(app::Reply::value(json(version_).dump()));
    return;
  }
  if (services_ == nullptr) {
    reply(app::Reply::error(fmt::format("Command {} not found", cmd)));
    return;
  }
  if (cmd == "plugin:dialog|open") {
    auto options = parse_dialog_options(args);
    if (!options) return reply(app::Reply::error(options.error()));
    services_->dialog_open(*options, std::move(reply));
  } else if (cmd == "plugin:opener|open_url") {
    auto url = r.text("url");
    if (!url) return reply(app::Reply::error(url.error()));
    if (!url_in_open_scope(*url)) {
      return reply(app::Reply::error(fmt::format("Not allowed to open url {}", *url)));
    }
    services_->open_url(*url, std::move(reply));
  } else if (cmd == "plugin:opener|open_path") {
    auto path = r.text("path");
    if (!path) return reply(app::Reply::error(path.error()));
    auto resolved = resolve_written_file(*path);
    if (!resolved) return reply(app::Reply::error(resolved.error()));
    services_->open_path(*resolved, std::move(reply));
  } else if (cmd == "plugin:opener|reveal_item_in_dir") {
    std::vector<std::string> given;
    if (const json* paths = r.get("paths")) {
      if (!paths->is_array()) return reply(app::Reply::error(r.wrong_type("paths", *paths, "a sequence")));
      for (const json& p : *paths) {
        if (!p.is_string()) return reply(app::Reply::error(r.wrong_type("paths", p, "a string")));
        given.push_back(p.get<std::string>());
      }
    } else {
      auto path = r.text("path");
      if (!path) return reply(app::Reply::error(r.missing("paths")));
      given.push_back(*path);
    }
    std::vector<std::filesystem::path> resolved;
    for (const auto& p : given) {
      auto ok = resolve_written_file(p);
      if (!ok) return reply(app::Reply::error(ok.error()));
      resolved.push_back(*ok);
    }
    services_->reveal_items(resolved, std::move(reply));
  } else {
    reply(app::Reply::error(fmt::format("Command {} not found", cmd)));
  }
}

}  // namespace vellamorth::shell
