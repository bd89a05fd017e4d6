#include "app/program.hpp"

#include "app/app_context.hpp"
#include "app/dispatcher.hpp"
#include "app/runtime.hpp"
#include "app/store_state.hpp"
#include "retainer/data_store.hpp"

namespace vellamorth::app {

struct Program::Parts {
  Parts(retainer::DataStore data, std::size_t workers)
      : store(std::move(data)), runtime(workers == 0 ? Runtime::default_worker_count() : workers) {}

  // In this order: the runtime ends (its tasks finish) before the store goes away.
  StoreState store;
  Runtime runtime;
  AppContext ctx{runtime, store};
  CommandTable table = make_command_table();
};

Program::Program() : Program(retainer::DataStore::load()) {}
Program::Program(retainer::DataStore store, std::size_t workers)
    : parts_(std::make_unique<Parts>(std::move(store), workers)) {}
Program::~Program() = default;

bool Program::dispatch(Invocation&& inv) { return dispatch_command(parts_->table, parts_->ctx, std::move(inv)); }
void Program::dispatch_or_not_found(Invocation&& inv) {
  app::dispatch_or_not_found(parts_->table, parts_->ctx, std::move(inv));
}
void Program::shutdown() { parts_->runtime.shutdown(); }

AppContext& Program::context() { return parts_->ctx; }
StoreState& Program::store() { return parts_->store; }
Runtime& Program::runtime() { return parts_->runtime; }
const CommandTable& Program::commands() const { return parts_->table; }

std::filesystem::path data_folder() { return retainer::data_dir(); }

}  // namespace vellamorth::app
