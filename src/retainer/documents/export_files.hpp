#pragma once
// Where exports go and how they are written: the export folder, file names, the month CSV and the
// invoice documents. Every export writes its file whole under its final name and returns the
// file's path as text; the command layer records the file as written by this program.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "retainer/documents/export_view.hpp"
#include "retainer/weeks.hpp"

namespace vellamorth::retainer {

// The folder of every export and backup: the override when it is not blank, else the setting
// when it is not blank (both trimmed), else the user's download directory, else the documents
// directory, else ".". Created with its parents; "Cannot create export folder {}: {}" on failure.
Result<std::filesystem::path> export_dir(std::string_view setting, const std::optional<std::string>& override_folder);

// Writes `bytes` whole to the file `name` in `folder` (created or emptied, no temporary file) and
// returns the file's path as text, or the system's error text.
Result<std::string> write_export(const std::filesystem::path& folder, const std::string& name, std::string_view bytes);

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
