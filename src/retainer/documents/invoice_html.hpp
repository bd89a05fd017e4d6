#pragma once
// The invoice as one self-contained HTML document: inline styles, the logo as a data URL and no
// outside resources. The print-ready form opens the browser's print dialog once loaded.
#include <string>

#include "core/result.hpp"
#include "retainer/documents/export_view.hpp"
#include "retainer/documents/library.hpp"

namespace vellamorth::retainer {

// The document's text (UTF-8, ending with a line feed). Fails only when the invoice logo file
// exists but cannot be read, with the read's error text.
Result<std::string> render_invoice_html(const InvoiceExportView& view, bool auto_print);

}  // namespace vellamorth::retainer
