// The page's commands on clients: each decodes its arguments without the store lock, then runs
// one store operation under it.
#include "app/commands_clients.hpp"

#include <string>

#include "retainer/data_store.hpp"

namespace vellamorth::app {

using retainer::Client;
using retainer::DataStore;

void register_client_commands(CommandTable& table) {
  register_command(table, "get_clients", [](AppContext&, const Invocation&) -> Next {
    return Next::locked([](DataStore& ds) { return ds.get_clients(); });
  });

  register_command(table, "save_client", [](AppContext&, const Invocation& inv) -> Next {
    auto client = arg<Client>(inv, "client");
    if (!client) return Next::error(client.error());
    return Next::locked([c = std::move(*client)](DataStore& ds) mutable { return ds.save_client(std::move(c)); });
  });

  register_command(table, "delete_client", [](AppContext&, const Invocation& inv) -> Next {
    auto id = arg<std::string>(inv, "clientId");
    if (!id) return Next::error(id.error());
    return Next::locked([id = std::move(*id)](DataStore& ds) { return ds.delete_client(id); });
  });
}

}  // namespace vellamorth::app
