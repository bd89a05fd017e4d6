// The operations on documents, side by side: the invoice exports (HTML and PDF through one
// export_invoice_document) and the month CSV.
#include "retainer/documents/documents.hpp"

#include "retainer/config.hpp"
#include "retainer/data_store.hpp"
#include "retainer/documents/export_files.hpp"
#include "retainer/documents/export_view.hpp"
#include "retainer/documents/invoice_html.hpp"
#include "retainer/documents/invoice_pdf.hpp"
#include "retainer/folders.hpp"
#include "retainer/hours.hpp"

namespace vellamorth::retainer {

namespace {
constexpr std::string_view kInvalidReference = "Invalid reference date";
}  // namespace

// The steps run from those that only prepare to those that leave a trace, and the first error ends
// the export. The document is rendered before the export is counted, so its bytes cannot reflect
// the count this call adds.
Result<std::string> export_invoice_document(DataStore& store, std::string_view client_id, std::string_view month,
                                            const std::optional<std::string>& export_folder,
                                            std::string_view file_ending, const InvoiceRenderer& render) {
  auto view = invoice_export_view(store, client_id, month);
  if (!view) return make_error(view.error());
  // The folder setting comes from the settings the view already carries, so document and
  // destination rest on the same load.
  auto folder = export_dir(view->config.export_folder, export_folder);
  if (!folder) return make_error(folder.error());
  // `render` must hold a callable, since calling an empty std::function throws. Rendering ends
  // before the write starts, so a failed render writes no document.
  auto bytes = render(*view);
  if (!bytes) return make_error(bytes.error());
  auto path = write_export(*folder, invoice_file_name(*view, file_ending), *bytes);
  if (!path) return path;
  // Counted last, so that a failed write is never recorded as an export. When the counting itself
  // fails, the caller gets that error although the document has already been written.
  if (Status s = store.mark_invoice_exported(client_id, month); !s) return make_error(s.error());
  return path;
}

Result<std::string> export_invoice_html(DataStore& store, std::string_view client_id, std::string_view month,
                                        const std::optional<std::string>& export_folder, bool print_ready) {
  // The flag picks both the ending and the rendering, so the two HTML forms of one invoice get
  // different file names and do not replace each other.
  return export_invoice_document(
      store, client_id, month, export_folder, print_ready ? "-print.html" : ".html",
      [print_ready](const InvoiceExportView& view) { return render_invoice_html(view, print_ready); });
}

Result<std::string> export_invoice_pdf(DataStore& store, std::string_view client_id, std::string_view month,
                                       const std::optional<std::string>& export_folder) {
  return export_invoice_document(store, client_id, month, export_folder, ".pdf",
                                 [](const InvoiceExportView& view) -> Result<std::string> {
                                   // The lambda names its return type because it returns both an
                                   // error and a plain string.
                                   std::string bytes = render_invoice_pdf(view);
                                   // Only a PDF library that cannot allocate a document gives nothing.
                                   if (bytes.empty()) return make_error("Cannot create the PDF document");
                                   return bytes;
                                 });
}

// The month is checked first, so a bad reference ends the export before the settings are loaded.
// Rows and file name come from the same bounds and therefore agree on the month. With no invoice
// view at hand, the folder setting is loaded here.
Result<std::string> export_period_csv(const DataStore& store, std::string_view reference,
                                      const std::optional<std::string>& export_folder) {
  auto bounds = month_bounds(reference);
  if (!bounds) return make_error(std::string(kInvalidReference));
  const std::string content = period_csv(store.data, *bounds);
  auto folder = export_dir(Config::load().export_folder, export_folder);
  if (!folder) return make_error(folder.error());
  return write_export(*folder, period_csv_file_name(*bounds), content);
}

}  // namespace vellamorth::retainer
