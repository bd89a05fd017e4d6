#include "app/program.hpp"

#include <mutex>
#include <thread>

#include "app/app_context.hpp"
#include "app/dispatcher.hpp"
#include "app/runtime.hpp"
#include "app/store_state.hpp"
#include "core/instance_lock.hpp"
#include "retainer/data_store.hpp"
#include "retainer/save_leftovers.hpp"

namespace vellamorth::app {

struct Program::Parts {
  Parts(retainer::DataStore data, std::size_t workers)
      : store(std::move(data)), runtime(workers == 0 ? Runtime::default_worker_count() : workers) {}
  ~Parts() {
    if (loader.joinable()) loader.join();
  }
  Parts(const Parts&) = delete;
  Parts& operator=(const Parts&) = delete;

  // In this order: the runtime ends (its tasks finish) before the store goes away.
  StoreState store;
  Runtime runtime;
  AppContext ctx{runtime, store};
  CommandTable table = make_command_table();

  // A load in the background: its thread, the store it reads, and the one hand-over into `store`.
  std::thread loader;
  retainer::DataStore loaded;
  std::once_flag handed_over;
};

Program::Program(Load load) {
  if (load == Load::Now) {
    parts_ = std::make_unique<Parts>(retainer::DataStore::load(), 0);
    return;
  }
  parts_ = std::make_unique<Parts>(retainer::DataStore{}, 0);
  // The folder is looked up here, before the window's libraries may change the environment.
  Parts& p = *parts_;
  p.loader = std::thread([&p, dir = retainer::data_dir()] { p.loaded = retainer::DataStore::load_in(dir); });
}
Program::Program(retainer::DataStore store, std::size_t workers)
    : parts_(std::make_unique<Parts>(std::move(store), workers)) {}
Program::~Program() = default;

void Program::wait_for_store() {
  Parts& p = *parts_;
  std::call_once(p.handed_over, [&p] {
    if (!p.loader.joinable()) return;  // loaded before the constructor returned
    p.loader.join();
    // Nothing holds the mutex before the first command, so this runs here and now.
    p.store.lock(p.runtime, [&p](StoreState::Guard g) { *g = std::move(p.loaded); });
  });
}

bool Program::dispatch(Invocation&& inv) {
  wait_for_store();
  return dispatch_command(parts_->table, parts_->ctx, std::move(inv));
}
void Program::dispatch_or_not_found(Invocation&& inv) {
  wait_for_store();
  app::dispatch_or_not_found(parts_->table, parts_->ctx, std::move(inv));
}
void Program::shutdown() {
  wait_for_store();
  parts_->runtime.shutdown();
}

AppContext& Program::context() {
  wait_for_store();
  return parts_->ctx;
}
StoreState& Program::store() {
  wait_for_store();
  return parts_->store;
}
Runtime& Program::runtime() { return parts_->runtime; }
const CommandTable& Program::commands() const { return parts_->table; }

bool lock_data_dir(core::InstanceLock& lock, const std::filesystem::path& folder) {
  if (!lock.try_acquire(folder)) return false;
  if (lock.held()) retainer::remove_save_leftovers(folder);
  return true;
}

}  // namespace vellamorth::app
