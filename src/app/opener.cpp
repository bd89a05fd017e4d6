#include "app/opener.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "core/os_error.hpp"

extern char** environ;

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

// Starts `xdg-open path` (found on the search path, no shell) and reaps it in the background.
void spawn_xdg_open(const std::filesystem::path& path, const ReplyFn& reply) {
  std::string program = "xdg-open";
  std::string file = path.string();
  char* argv[] = {program.data(), file.data(), nullptr};
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ);
  if (rc != 0) return reply(Reply::error(core::os_error_text(rc)));
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  reply(Reply::null());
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
    spawn_xdg_open(path, reply);
  }
  // An opener whose loop has ended never answers; the command must not wait for ever.
  if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    return Reply::error("the opener service did not answer");
  }
  return result.get();
}

}  // namespace vellamorth::app
