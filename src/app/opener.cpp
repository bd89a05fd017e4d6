#include "app/opener.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <mutex>

#include "core/text.hpp"
#include "desktop/process.hpp"

namespace vellamorth::app {

namespace {

struct Installed {
  std::mutex mutex;
  SystemOpener opener;
};

Installed& installed() {
  static Installed i;
  return i;
}

// Runs `xdg-open path` and waits a little for its answer: a program that is still running after
// that has taken the file over. A start or an exit that failed is the service's error text.
void run_xdg_open(const std::filesystem::path& path, const ReplyFn& reply) {
  auto run = desktop::run_program({"xdg-open", path.string()}, desktop::Output::Capture, std::chrono::seconds(5));
  if (!run) return reply(Reply::error(run.error()));
  if (run->succeeded || run->timed_out) return reply(Reply::null());
  std::string text = core::trim(run->err);
  reply(Reply::error(text.empty() ? std::string("xdg-open could not open the file") : text));
}

}  // namespace

void set_system_opener(SystemOpener opener) {
  auto& i = installed();
  std::lock_guard lock(i.mutex);
  i.opener = std::move(opener);
}

Reply open_with_system(const std::filesystem::path& path) {
  SystemOpener opener;
  {
    auto& i = installed();
    std::lock_guard lock(i.mutex);
    opener = i.opener;
  }
  auto done = std::make_shared<std::promise<Reply>>();
  auto answered = std::make_shared<std::once_flag>();
  ReplyFn reply = [done, answered](Reply r) { std::call_once(*answered, [&] { done->set_value(std::move(r)); }); };
  auto result = done->get_future();
  if (opener) {
    opener(path, reply);
  } else {
    run_xdg_open(path, reply);
  }
  // An opener whose loop has ended never answers; the command must not wait for ever.
  if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    return Reply::error("the opener service did not answer");
  }
  return result.get();
}

}  // namespace vellamorth::app
