// The page's commands on the monthly invoices: each decodes its arguments without the store lock,
// then runs one store operation under it.
#include "app/commands_invoices.hpp"

#include <optional>
#include <string>

#include "retainer/data_store.hpp"

namespace vellamorth::app {

using retainer::DataStore;

void register_invoice_commands(CommandTable& table) {
  register_command(table, "get_monthly_invoices", [](AppContext&, const Invocation& inv) -> Next {
    auto reference = arg<std::string>(inv, "reference");
    // Decoding fails before any step exists, so a bad reference is answered without the store
    // lock.
    if (!reference) return Next::error(reference.error());
    return Next::locked(
        [reference = std::move(*reference)](DataStore& ds) { return ds.sync_monthly_invoices(reference); });
  });

  register_command(table, "get_invoice_months", [](AppContext&, const Invocation&) -> Next {
    return Next::locked([](DataStore& ds) { return ds.invoice_months(); });
  });

  register_command(table, "update_invoice_status", [](AppContext&, const Invocation& inv) -> Next {
    // Types and keys pair by position. The last three are decoded as optionals and handed on as
    // they are, so what an empty one means is left to the store operation.
    auto a = args<std::string, std::string, std::string, std::optional<double>, std::optional<bool>,
                  std::optional<std::string>>(inv, {"clientId", "month", "status", "amountPaid", "locked", "sentAt"});
    if (!a) return Next::error(a.error());
    // The step is mutable because it moves status and sentAt out of its captured tuple; that is
    // sound because the dispatcher runs a step once.
    return Next::locked([a = std::move(*a)](DataStore& ds) mutable {
      // The names bind by reference to the captured tuple, in the order of the key list above.
      auto& [client_id, month, status, amount_paid, locked, sent_at] = a;
      return ds.set_invoice_status(client_id, month, std::move(status), amount_paid, locked, std::move(sent_at));
    });
  });

  register_command(table, "reassign_invoice_number", [](AppContext&, const Invocation& inv) -> Next {
    auto a = args<std::string, std::string>(inv, {"clientId", "month"});
    if (!a) return Next::error(a.error());
    // Index 0 is clientId and 1 is month; both are strings, so swapping them would still compile.
    return Next::locked(
        [a = std::move(*a)](DataStore& ds) { return ds.reassign_invoice_number(std::get<0>(a), std::get<1>(a)); });
  });
}

}  // namespace vellamorth::app
