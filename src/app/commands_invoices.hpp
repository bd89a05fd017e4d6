#pragma once
// The page's commands on the monthly invoices.
#include "app/dispatcher.hpp"

namespace vellamorth::app {

// Registers get_monthly_invoices, get_invoice_months, update_invoice_status and
// reassign_invoice_number.
void register_invoice_commands(CommandTable& table);

}  // namespace vellamorth::app
