#pragma once
// The program without its window: the store, the runtime its tasks run on, the command table and
// the context the commands see. The program's start-up, vellamorth-invoke, the end-to-end driver
// and the benchmarks all build this one assembly; the shell only hands it the page's calls, and
// knows of the store no more than this header shows.
#include <cstddef>
#include <filesystem>
#include <memory>

#include "app/invocation.hpp"

namespace vellamorth::retainer {
struct DataStore;
}

namespace vellamorth::core {
class InstanceLock;
}

namespace vellamorth::app {

template <class T>
class FairMutex;
class Runtime;
class CommandTable;
struct AppContext;
using StoreState = FairMutex<retainer::DataStore>;

class Program {
 public:
  enum class Load {
    Now,           // the store is loaded before the constructor returns
    InBackground,  // the store is loaded on a thread of its own while the caller goes on
  };
  // The store loaded from the data folder. Loaded in the background, the store is not there yet
  // when the constructor returns: the first call that needs it (a command, the store, the
  // context) waits for the load to finish, and calls of the page made meanwhile wait in the
  // order they came, so no command ever runs before the store is loaded.
  explicit Program(Load load = Load::Now);
  // A given store; `workers` 0 takes the runtime's default number of workers.
  explicit Program(retainer::DataStore store, std::size_t workers = 0);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Handles one call of the page; false for a name that matches no command (the call is then
  // left to the caller, not replied to).
  bool dispatch(Invocation&& inv);
  // Handles one call and answers an unknown name with "Command {} not found".
  void dispatch_or_not_found(Invocation&& inv);

  // The orderly end: running tasks finish, new ones are refused.
  void shutdown();

  // Waits until the store is loaded (at once when it already is).
  void wait_for_store();

  AppContext& context();
  StoreState& store();
  Runtime& runtime();
  const CommandTable& commands() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Takes `lock` on the data folder (retainer::data_dir's answer) for this process (the window and
// vellamorth-invoke alike) and, once it holds it, removes what saves cut short by a killed process
// left behind (retainer::remove_save_leftovers). False when another process holds the lock; true
// also when the folder cannot be opened to lock it, and then nothing is removed.
bool lock_data_dir(core::InstanceLock& lock, const std::filesystem::path& folder);

}  // namespace vellamorth::app
