#pragma once
// The files of exports: their names and the month CSV's text. The exports themselves are the
// operations of documents.hpp; each writes its file whole under its final name into the export
// folder (retainer/folders.hpp) and returns the file's path as text, and the command layer records
// the file as written by this program.
#include <string>
#include <string_view>

#include "retainer/documents/export_view.hpp"
#include "retainer/documents/library.hpp"
#include "retainer/hours.hpp"

namespace vellamorth::retainer {

// A CSV field: quoted (with inner quotes doubled) when it holds a comma, a double quote, a line
// feed or a carriage return, else unchanged.
std::string csv_escape(std::string_view text);

// "vellamorth-invoice-{safe number}{ending}", e.g. ending ".html", "-print.html" or ".pdf".
std::string invoice_file_name(const InvoiceExportView& view, std::string_view ending);

// "vellamorth-{first}-{last}.csv" for the month's first and last day.
std::string period_csv_file_name(const MonthBounds& month);

// The month CSV of the store for the month of `bounds` (header line, then one line per row and
// day with hours, by date).
std::string period_csv(const StoreData& data, const MonthBounds& bounds);

}  // namespace vellamorth::retainer
