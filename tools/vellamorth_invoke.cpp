// vellamorth-invoke: runs the program's commands without a window, for development and tests.
//
// It uses the same dispatcher, runtime and store as the program, against the data and settings
// files that HOME and the XDG variables locate. Each line of standard input is one request,
//   {"cmd": NAME, "args": {...}, "id": ANY}     ("args" and "id" optional)
// and each reply is one line of standard output,
//   {"id": ANY, "ok": true, "value": REPLY}  or  {"id": ANY, "ok": false, "error": TEXT}
// ("id" only when the request had one). By default a request's reply is written before the next
// line is read. With --parallel every request is dispatched as it arrives and the replies are
// written as they complete. The program's main context runs on a thread of its own.
//
// The tool holds the lock on the data folder that the window holds: while the program (or
// another vellamorth-invoke) runs against the same folder, it refuses to start and writes nothing.
// Once it holds the lock, it removes the temporary files of saves that a killed process left.
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/main_context_thread.hpp"
#include "app/program.hpp"
#include "core/instance_lock.hpp"
#include "core/json_value.hpp"
#include "retainer/folders.hpp"

namespace {

using nlohmann::json;
using vellamorth::app::Reply;

std::string json_string(std::string_view text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// One output line. Lines from several workers never interleave.
class Output {
 public:
  // Replies go to what standard output was at the start; the process's own standard output then
  // points at standard error, so that what the commands' helper programs print (the installer's
  // cache tools) cannot come between the reply lines.
  Output() {
    const int replies = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (replies >= 0 && ::dup2(STDERR_FILENO, STDOUT_FILENO) >= 0) out_ = ::fdopen(replies, "w");
    if (out_ == nullptr) out_ = stdout;
  }

  void write(const std::optional<json>& id, const Reply& reply) {
    std::string line = "{";
    if (id) line += "\"id\":" + id->dump(-1, ' ', false, json::error_handler_t::replace) + ",";
    if (reply.ok) {
      line += "\"ok\":true,\"value\":" + reply.body + "}\n";
    } else {
      line += "\"ok\":false,\"error\":" + json_string(reply.body) + "}\n";
    }
    std::lock_guard lk(m_);
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
  }

 private:
  std::mutex m_;
  std::FILE* out_ = nullptr;
};

// Replies still to come (with --parallel, all of them before the tool ends).
class Pending {
 public:
  void add() {
    std::lock_guard lk(m_);
    ++n_;
  }
  void done() {
    std::lock_guard lk(m_);
    --n_;
    cv_.notify_all();  // under the lock: the waiter may end the program as soon as it sees 0
  }
  void wait_all() {
    std::unique_lock lk(m_);
    cv_.wait(lk, [this] { return n_ == 0; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::size_t n_ = 0;
};

struct Request {
  std::optional<json> id;
  std::string cmd;
  json args = json::object();
};

// Reads one line as a request, or gives the text of why it is none.
std::optional<Request> parse_request(const std::string& line, std::string& error, std::optional<json>& id) {
  auto parsed = vellamorth::json::parse_value(line);
  if (!parsed && parsed.error() == vellamorth::json::kTooDeep) {
    error = "invalid request: " + parsed.error();
    return std::nullopt;
  }
  if (!parsed || !parsed->is_object()) {
    error = "invalid request: a line must be one JSON object";
    return std::nullopt;
  }
  json& j = *parsed;
  if (auto it = j.find("id"); it != j.end()) id = *it;
  auto cmd = j.find("cmd");
  if (cmd == j.end() || !cmd->is_string()) {
    error = "invalid request: \"cmd\" must be a string";
    return std::nullopt;
  }
  Request r;
  r.id = id;
  r.cmd = cmd->get<std::string>();
  if (auto a = j.find("args"); a != j.end()) r.args = std::move(*a);
  return r;
}

int usage() {
  std::fputs("usage: vellamorth-invoke [--parallel] < requests\n", stderr);
  return 2;
}

// The tool itself; main reports what escapes it.
int run(int argc, char** argv) {
  bool parallel = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--parallel") {
      parallel = true;
    } else {
      return usage();
    }
  }

  namespace app = vellamorth::app;
  const auto folder = vellamorth::retainer::data_dir();
  vellamorth::core::InstanceLock lock;
  if (!app::lock_data_dir(lock, folder)) {
    std::fprintf(stderr,
                 "vellamorth-invoke: another instance of the program runs against the data folder %s; "
                 "nothing was done\n",
                 folder.c_str());
    return 1;
  }
  app::Program program;
  // No window's event loop runs the main context here (the update check's request waits there).
  const app::MainContextThread main_context;

  Output out;
  Pending pending;
  // Standard input is read through std::cin alone: unsynchronised with C's stdio, a long request
  // line is read in blocks rather than a character at a time.
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::string error;
    std::optional<json> id;
    std::optional<Request> req = parse_request(line, error, id);
    if (!req) {
      out.write(id, Reply::error(error));
      continue;
    }

    // Sequential mode waits for this reply before reading on; parallel mode only counts it.
    pending.add();
    app::Invocation inv;
    inv.name = req->cmd;
    inv.args = std::move(req->args);
    inv.reply = [&out, &pending, id = req->id](const Reply& r) {
      out.write(id, r);
      pending.done();
    };
    program.dispatch_or_not_found(std::move(inv));
    if (!parallel) pending.wait_all();
  }

  pending.wait_all();
  program.shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vellamorth-invoke: %s\n", e.what());
    return 1;
  }
}
