// The page's export commands. Each decodes its arguments without the store lock, then runs one
// document operation under it; the file it writes is recorded as written by this program.
#include "app/commands_exports.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <optional>

#include "app/opener.hpp"
#include "app/written_files.hpp"
#include "core/fs.hpp"
#include "retainer/documents/documents.hpp"

namespace vellamorth::app {

using retainer::DataStore;

// Runs the operation and records the resulting path in one locked step. Only a successful run is
// recorded, so a failed export adds nothing that open_path_with_system could later accept; the
// error passes through unchanged.
Next export_step(std::function<Result<std::string>(DataStore&)> run) {
  return Next::locked([run = std::move(run)](DataStore& ds) {
    Result<std::string> path = run(ds);
    if (path) note_written_file(*path);
    return path;
  });
}

// Opens a file only if written_regular_file accepts it, and hands the system the path which that
// check returned, not the page's text.
Reply open_path_with_system(const std::string& path) {
  const auto named = core::path_from_text(path);
  std::error_code ec;
  if (named) (void)std::filesystem::status(*named, ec);
  // A missing file sets ec, as does one whose status can't be read, so both get this text, as does
  // text that makes no path.
  if (!named || ec) return Reply::error(fmt::format("File does not exist: {}", path));
  auto file = written_regular_file(*named);
  if (!file) return Reply::error(fmt::format("Not allowed to open path {}", path));
  Reply r = open_with_system(*file);
  if (!r.ok) r.body = fmt::format("Failed to open file: {}", r.body);
  return r;
}

void register_export_commands(CommandTable& table) {
  register_command(table, "export_period_csv", [](AppContext&, const Invocation& inv) -> Next {
    auto a = args<std::string, std::optional<std::string>>(inv, {"reference", "exportFolder"});
    if (!a) return Next::error(a.error());
    return export_step(
        [a = std::move(*a)](DataStore& ds) { return retainer::export_period_csv(ds, std::get<0>(a), std::get<1>(a)); });
  });

  register_command(table, "export_invoice_html", [](AppContext&, const Invocation& inv) -> Next {
    // Types and keys pair up by position: the third key, exportFolder, decodes as an optional
    // string. A key list that is too short still compiles and leaves an empty key, so change both
    // together.
    auto a = args<std::string, std::string, std::optional<std::string>, std::optional<bool>>(
        inv, {"clientId", "month", "exportFolder", "autoPrint"});
    if (!a) return Next::error(a.error());
    return export_step([a = std::move(*a)](DataStore& ds) {
      const auto& [client_id, month, folder, auto_print] = a;
      // An absent or null autoPrint counts as false.
      return retainer::export_invoice_html(ds, client_id, month, folder, auto_print.value_or(false));
    });
  });

  register_command(table, "export_invoice_pdf", [](AppContext&, const Invocation& inv) -> Next {
    auto a = args<std::string, std::string, std::optional<std::string>>(inv, {"clientId", "month", "exportFolder"});
    if (!a) return Next::error(a.error());
    return export_step([a = std::move(*a)](DataStore& ds) {
      const auto& [client_id, month, folder] = a;
      return retainer::export_invoice_pdf(ds, client_id, month, folder);
    });
  });

  register_command(table, "open_export_file", [](AppContext&, const Invocation& inv) -> Next {
    auto path = arg<std::string>(inv, "path");
    if (!path) return Next::error(path.error());
    // Replies directly, without the store lock, as the index entry's LockShape::None says.
    return Next::reply(open_path_with_system(*path));
  });
}

}  // namespace vellamorth::app
