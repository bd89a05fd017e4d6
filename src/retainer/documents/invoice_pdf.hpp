#pragma once
// The invoice as a PDF document: an A4 layout computed here, line by line and page by page, in
// millimetres, as page operations that the PDF writer turns into the file. Texts stand in
// Helvetica and Helvetica-Bold (made ASCII), amounts in the embedded amount font so that currency
// symbols show. Rendering never fails.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dates.hpp"
#include "retainer/config.hpp"
#include "retainer/documents/export_view.hpp"
#include "retainer/documents/library.hpp"
#include "retainer/documents/pdf_writer.hpp"
#include "retainer/records.hpp"

namespace vellamorth::retainer {

// One row of the line table, all display texts; `detail` may be empty.
struct PdfInvoiceRow {
  std::string description;
  std::string detail;
  std::string hours;
  std::string rate;
  std::string amount;
  bool operator==(const PdfInvoiceRow&) const = default;
};

// What the layout places besides the view's texts: the amount font and the logo, when the
// document has them.
struct InvoicePdfAssets {
  std::optional<PdfFontHandle> amount_font;
  std::optional<PdfImage> logo;
};

// The document's bytes, with the program's amount font. Empty only when the PDF library cannot
// allocate a document.
std::string render_invoice_pdf(const InvoiceExportView& view);
// The same with the given amount font bytes (amounts fall back to Helvetica when they are not a
// usable TrueType font).
std::string render_invoice_pdf(const InvoiceExportView& view, std::span<const std::uint8_t> amount_font);

// Registers the amount font and the invoice logo of the view's settings with the writer. A blank
// logo path, a file that cannot be read and bytes that are not an image give no logo.
InvoicePdfAssets register_invoice_pdf_assets(const InvoiceExportView& view, PdfWriter& writer,
                                             std::span<const std::uint8_t> amount_font);

// The pages of the invoice.
std::vector<PdfPage> layout_invoice_pdf(const InvoiceExportView& view, const InvoicePdfAssets& assets);

// The pieces of the layout.

// One text line: begin a text section, the font at the size, the cursor at (x, y) mm, the text
// made ASCII, end the section.
void pdf_text(PdfPage& ops, PdfStandardFont font, std::string_view text, float size, double x, double y);
// An amount: as pdf_text in the amount font with the text unchanged but for line breaks (which
// become blanks), or in Helvetica when there is no amount font.
void pdf_money_text(PdfPage& ops, std::optional<PdfFontHandle> font, std::string_view text, float size, double x,
                    double y);
// A rule across the page (16 to 194 mm) from height `start` to height `end`, grey, 0.5 pt.
void pdf_line(PdfPage& ops, double start, double end);
// Moves the operations into a new page at the end of `pages`; `ops` is left empty.
void pdf_finish_page(std::vector<PdfPage>& pages, PdfPage& ops);
// The row's height in mm: 4.5 per line of the description wrapped to 44 and the detail wrapped
// to 50, plus 7.
double pdf_invoice_row_height(const PdfInvoiceRow& row);
// The rows of an hourly invoice's work lines: one per week, project and notes, in the order of
// each group's first line.
std::vector<PdfInvoiceRow> grouped_hourly_pdf_rows(const std::vector<InvoiceWorkLine>& lines, const Config& config,
                                                   const InvoiceRecord& record, bool has_amount_font);
// The distinct dates, short: "3, 4, 5 Jan" within one month, else "30 Jan, 2 Feb".
std::string compact_pdf_worked_dates(std::vector<core::Date> dates);

}  // namespace vellamorth::retainer
