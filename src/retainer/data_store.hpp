#pragma once
// The data file and the in-memory store that mirrors it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "retainer/burn.hpp"
#include "retainer/records.hpp"

namespace vellamorth::retainer {

inline constexpr std::string_view kAppFolder = "vellamorth";
inline constexpr std::string_view kDataFileName = "vellamorth_data.json";

// "vellamorth" in the user's local data directory, or in the working directory when there is none.
std::filesystem::path data_dir();

// The indented text of a store, exactly as the data file and backups hold it.
std::string write_store_data(const StoreData& data);
// A data file's or backup's text read back; errors carry " at line L column C".
Result<StoreData> read_store_data(std::string_view text);

struct DataStore {
  std::filesystem::path path;
  StoreData data;

  // Reads the data file; never fails and never writes. A file that is there but cannot be used
  // gives the empty store and is set aside (renamed, not deleted) by the first save, so that
  // nothing the user had is overwritten.
  static DataStore load();
  // The same from a given path (tests, tools).
  static DataStore load_from(std::filesystem::path file);

  // Writes the whole store through a temporary file and a rename. The store in memory is kept as
  // it is whether or not the write succeeds.
  Status save() const;

  // Weeks (weeks.cpp). Keys are exact texts, never checked or trimmed.
  // A copy of the week's rows (empty when it has none).
  std::vector<RowData> get_week(std::string_view week_key) const;
  // Keeps the rows that name a client (an id, or a non-blank name), trims their name, project and
  // notes, replaces the week's rows with them and saves.
  Status set_week(std::string_view week_key, std::vector<RowData> rows);
  // Adds the client and project lines of the week seven days before that the week lacks (notes
  // and hours empty), stores the week with set_week and returns the assembled list.
  Result<std::vector<RowData>> copy_last_week(std::string_view week_key);

  // Clients (clients.cpp).
  std::vector<Client> get_clients() const;
  // Cleans the client, gives a new one its id, replaces the client of that id or appends it, and
  // saves. Returns the client as stored.
  Result<Client> save_client(Client client);
  // Removes the clients of this id and saves; refused while any week row names the id.
  Status delete_client(std::string_view client_id);

  // Burn (burn.cpp): one summary per active client for the month of the reference date ("%Y-%m-%d");
  // empty when the text is not a date.
  std::vector<BurnSummary> burn_summaries(std::string_view reference) const;

  // Invoices (invoices.cpp). Records are found by the exact pair of client id and month, the
  // first in list order.
  // Brings the invoices of the month of `reference` ("%Y-%m-%d") in line with the burn figures,
  // numbers new ones, saves, and returns the month's records in list order.
  Result<std::vector<InvoiceRecord>> sync_monthly_invoices(std::string_view reference);
  // The same without writing the data file (the settings are still saved when numbers are taken).
  Result<std::vector<InvoiceRecord>> sync_monthly_invoices_in_memory(std::string_view reference);
  Result<InvoiceRecord> set_invoice_status(std::string_view client_id, std::string_view month, std::string status,
                                           std::optional<double> amount_paid, std::optional<bool> locked,
                                           std::optional<std::string> sent_at);
  Result<InvoiceRecord> reassign_invoice_number(std::string_view client_id, std::string_view month);
  // Counts one more exported document of the record; no record is not an error.
  Status mark_invoice_exported(std::string_view client_id, std::string_view month);
  // The months that have records, ascending by their bytes, each once.
  std::vector<std::string> invoice_months() const;

  // True while an unusable data file waits to be set aside by the next save.
  bool has_unreadable_file() const { return unreadable_; }

 private:
  mutable bool unreadable_ = false;
};

}  // namespace vellamorth::retainer
