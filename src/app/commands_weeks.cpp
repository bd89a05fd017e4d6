// The page's commands on the rows of a week: each decodes its arguments without the store lock,
// then runs one store operation under it.
#include "app/commands_weeks.hpp"

#include <string>
#include <vector>

#include "retainer/data_store.hpp"

namespace vellamorth::app {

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
}

}  // namespace vellamorth::app
