#pragma once
// Invoice numbering, the money rules of the monthly invoices, and the store's operations on them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "retainer/config.hpp"
#include "retainer/records.hpp"

namespace vellamorth::retainer {

// The next invoice number of the settings ("{prefix}-{n:03}", a counter of 0 counting as 1), and
// the counter moved on by one (it stays at 4294967295). Writes nothing: the caller saves.
std::string assign_invoice_number(Config& config);

// An amount at or below this counts as zero.
inline constexpr double kMoneyEpsilon = 2.220446049250313e-16;

struct InvoiceFigures {
  double used = 0;
  double rate = 0;  // the client's rate as stored
  std::string model;
  double fee = 0;
  double included = 0;
  double overage = 0;
  double amount_due = 0;
  // Whether the month is empty (no hours, no fee, nothing due), decided on the figures as worked
  // out, before any that are not finite are stored as 0: hours that add up to infinity are not
  // an empty month.
  bool empty = false;
};

// The figures of one month's invoice from the client's terms and the month's hours, with the tax
// rate in percent (clamped to 0..100). Nothing that is not finite comes out: such a result is 0
// (`empty` is decided before that).
InvoiceFigures invoice_figures(const Client* client, double used, double included, double tax_rate);

// ---------------------------------------------------------------------------------------------
// The store's invoices. Records are found by the exact pair of client id and month, the first in
// list order.

// The months that have records, ascending by their bytes, each once.
std::vector<std::string> invoice_months(const StoreData& data);

namespace change {
// Brings the invoices of the month of `reference` ("%Y-%m-%d") in line with the burn figures and
// numbers new ones (the settings are saved when numbers are taken, under the settings lock);
// returns the month's records in list order. Nothing changes when the settings cannot be saved.
Result<std::vector<InvoiceRecord>> sync_monthly_invoices(StoreData& data, std::string_view reference);
Result<InvoiceRecord> set_invoice_status(StoreData& data, std::string_view client_id, std::string_view month,
                                         std::string status, std::optional<double> amount_paid,
                                         std::optional<bool> locked, std::optional<std::string> sent_at);
// Gives the record the next number of the settings once the advanced counter is saved.
Result<InvoiceRecord> reassign_invoice_number(StoreData& data, std::string_view client_id, std::string_view month);
// Counts one more exported document of the record; no record changes nothing.
Changed mark_invoice_exported(StoreData& data, std::string_view client_id, std::string_view month);
}  // namespace change

// The operations of DataStore on invoices: each applies its change and saves.
class InvoiceOperations {
 public:
  Result<std::vector<InvoiceRecord>> sync_monthly_invoices(std::string_view reference);
  // The same without writing the data file (the settings are still saved when numbers are taken).
  Result<std::vector<InvoiceRecord>> sync_monthly_invoices_in_memory(std::string_view reference);
  Result<InvoiceRecord> set_invoice_status(std::string_view client_id, std::string_view month, std::string status,
                                           std::optional<double> amount_paid, std::optional<bool> locked,
                                           std::optional<std::string> sent_at);
  Result<InvoiceRecord> reassign_invoice_number(std::string_view client_id, std::string_view month);
  // No record is not an error.
  Status mark_invoice_exported(std::string_view client_id, std::string_view month);
  std::vector<std::string> invoice_months() const;

 protected:
  InvoiceOperations() = default;
};

}  // namespace vellamorth::retainer
