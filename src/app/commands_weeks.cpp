// The page's commands on weeks, clients and burn summaries: each decodes its arguments without the
// store lock, then runs one store operation under it.
#include "app/commands_weeks.hpp"

#include <string>
#include <vector>

#include "retainer/data_store.hpp"

namespace vellamorth::app {

using retainer::Client;
using retainer::DataStore;
using retainer::RowData;

void register_week_commands(CommandTable& table) {
  register_command(table, "get_week_rows", [](AppContext&, const Invocation& inv) -> Next {
    auto week = arg<std::string>(inv, "weekStart");
    if (!week) return Next::error(week.error());
    return Next::locked([week = std::move(*week)](DataStore& ds) { return ds.get_week(week); });
  });

  register_command(table, "save_week_rows", [](AppContext&, const Invocation& inv) -> Next {
    auto a = args<std::string, std::vector<RowData>>(inv, {"weekStart", "rows"});
    if (!a) return Next::error(a.error());
    return Next::locked(
        [a = std::move(*a)](DataStore& ds) mutable { return ds.set_week(std::get<0>(a), std::move(std::get<1>(a))); });
  });

  register_command(table, "copy_last_week", [](AppContext&, const Invocation& inv) -> Next {
    auto week = arg<std::string>(inv, "weekStart");
    if (!week) return Next::error(week.error());
    return Next::locked([week = std::move(*week)](DataStore& ds) { return ds.copy_last_week(week); });
  });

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

  register_command(table, "get_burn_summaries", [](AppContext&, const Invocation& inv) -> Next {
    auto reference = arg<std::string>(inv, "reference");
    if (!reference) return Next::error(reference.error());
    return Next::locked([reference = std::move(*reference)](DataStore& ds) { return ds.burn_summaries(reference); });
  });
}

}  // namespace vellamorth::app
