#pragma once
// The seam between the shell and the command layer: one call of the page, with its arguments and
// the means to answer it exactly once. Nothing here knows of GTK or WebKit, so the dispatcher, the
// runtime and every command run and are tested without a window.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace vellamorth::app {

// One answer: a compact JSON text on success, or the bare error text.
struct Reply {
  bool ok = true;
  std::string body;  // ok: compact JSON of the value ("null" for nothing); !ok: the error text

  static Reply value(std::string json) { return Reply{true, std::move(json)}; }
  static Reply null() { return Reply{true, "null"}; }
  static Reply error(std::string text) { return Reply{false, std::move(text)}; }
};

// Called once, from any thread. The shell hops to its main thread itself where it must.
using ReplyFn = std::function<void(Reply)>;

using RawBytes = std::vector<std::uint8_t>;

struct Invocation {
  std::string name;
  // A JSON object of camelCase arguments, or the raw bytes of a bytes payload.
  std::variant<nlohmann::json, RawBytes> args = nlohmann::json::object();
  ReplyFn reply;

  bool has_bytes_payload() const { return std::holds_alternative<RawBytes>(args); }
};

}  // namespace vellamorth::app
