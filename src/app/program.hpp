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

namespace vellamorth::app {

template <class T>
class FairMutex;
class Runtime;
class CommandTable;
struct AppContext;
using StoreState = FairMutex<retainer::DataStore>;

class Program {
 public:
  // The store loaded from the data folder, before anything else of the program exists.
  Program();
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

  AppContext& context();
  StoreState& store();
  Runtime& runtime();
  const CommandTable& commands() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The folder "vellamorth" under the user's local data directory, which holds the data file
// (looked up from the environment on every call).
std::filesystem::path data_folder();

}  // namespace vellamorth::app
