#pragma once
// The page's export commands: the month CSV, the invoice documents, and opening an exported file.
#include <functional>
#include <string>

#include "app/dispatcher.hpp"
#include "core/result.hpp"
#include "retainer/data_store.hpp"

namespace vellamorth::app {

// Registers export_period_csv, export_invoice_html, export_invoice_pdf and open_export_file.
void register_export_commands(CommandTable& table);

// The step under the store lock of an export that writes one file: runs `run` and records the
// written file (app::note_written_file) so that the page may open it or show it in its folder;
// the reply is the file's path. Every export command goes through here, e.g.
//   return export_step([=](retainer::DataStore& ds) { return retainer::export_invoice_document(ds, ...); });
Next export_step(std::function<Result<std::string>(retainer::DataStore&)> run);

// open_export_file's operation: "File does not exist: {path}" when the path cannot be examined;
// "Not allowed to open path {path}" unless it is a regular file this program wrote during this
// run; else the opener's reply, its failure as "Failed to open file: {text}".
Reply open_path_with_system(const std::string& path);

}  // namespace vellamorth::app
