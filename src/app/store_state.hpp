#pragma once
// The one data store of the process behind the fair async mutex that every store command takes.
#include "app/runtime.hpp"
#include "retainer/data_store.hpp"

namespace vellamorth::app {

using StoreState = FairMutex<retainer::DataStore>;

}  // namespace vellamorth::app
