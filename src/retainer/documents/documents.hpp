#pragma once
// The operations on documents: the export view of one invoice and the exports that write a file
// (an invoice document, the month CSV). Each takes the store it reads; an export returns the
// written file's path as text.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "retainer/documents/library.hpp"

namespace vellamorth::retainer {

struct DataStore;          // data_store.hpp
struct InvoiceExportView;  // export_view.hpp

// Makes one invoice document's bytes from its view.
using InvoiceRenderer = std::function<Result<std::string>(const InvoiceExportView&)>;

// The view one invoice document prints: "Invoice not found", "Client not found" or "Invalid
// invoice month", tested in that order. Loads the settings; writes nothing.
Result<InvoiceExportView> invoice_export_view(const DataStore& store, std::string_view client_id,
                                              std::string_view month);

// One invoice export, whatever the document: the view, the export folder (the override, else the
// setting, else the downloads), `render`, the file "vellamorth-invoice-{safe number}{file_ending}"
// written whole, the export counted on the record (DataStore::mark_invoice_exported, which saves
// the data file). A new document kind only brings its renderer and file ending:
//   export_invoice_document(store, id, month, folder, ".pdf", render_pdf);
Result<std::string> export_invoice_document(DataStore& store, std::string_view client_id, std::string_view month,
                                            const std::optional<std::string>& export_folder,
                                            std::string_view file_ending, const InvoiceRenderer& render);
// The HTML document, or with `print_ready` the one that opens the print dialog ("-print.html").
Result<std::string> export_invoice_html(DataStore& store, std::string_view client_id, std::string_view month,
                                        const std::optional<std::string>& export_folder, bool print_ready);
// The PDF document ("vellamorth-invoice-{safe number}.pdf"; invoice_pdf.hpp).
Result<std::string> export_invoice_pdf(DataStore& store, std::string_view client_id, std::string_view month,
                                       const std::optional<std::string>& export_folder);
// The month CSV of the month of `reference` ("%Y-%m-%d"); changes nothing in the store.
Result<std::string> export_period_csv(const DataStore& store, std::string_view reference,
                                      const std::optional<std::string>& export_folder);

}  // namespace vellamorth::retainer
