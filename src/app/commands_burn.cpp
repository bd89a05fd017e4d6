// The page's command on the burn and pace of the month: it decodes its argument without the store
// lock, then computes the summaries under it.
#include "app/commands_burn.hpp"

#include <string>

#include "retainer/data_store.hpp"

namespace vellamorth::app {

using retainer::DataStore;

void register_burn_commands(CommandTable& table) {
  register_command(table, "get_burn_summaries", [](AppContext&, const Invocation& inv) -> Next {
    auto reference = arg<std::string>(inv, "reference");
    if (!reference) return Next::error(reference.error());
    return Next::locked([reference = std::move(*reference)](DataStore& ds) { return ds.burn_summaries(reference); });
  });
}

}  // namespace vellamorth::app
