#pragma once
// What the commands find around them: the runtime their tasks run on and the shared store.
#include "app/runtime.hpp"
#include "app/store_state.hpp"

namespace vellamorth::app {

struct AppContext {
  Runtime& runtime;
  StoreState& store;
};

}  // namespace vellamorth::app
