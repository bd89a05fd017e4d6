/*
 * Chooses where the program's files go and writes an export's file. export_dir settles on one
 * folder and makes sure it exists before returning it, so it is called before write_export, which
 * itself creates no folder; data_dir only composes a path.
 */
#include "retainer/folders.hpp"

#include <fmt/format.h>

#include <utility>

#include "core/dirs.hpp"
#include "core/fs.hpp"
#include "core/text.hpp"

namespace vellamorth::retainer {

namespace fs = std::filesystem;

fs::path data_dir() { return core::data_local_dir().value_or(".") / kAppFolder; }

Result<fs::path> export_dir(std::string_view setting, const std::optional<std::string>& override_folder) {
  fs::path folder;
  std::string chosen = override_folder ? core::trim(*override_folder) : std::string();
  // An override of blanks trims to nothing and counts as not given, so "  " with the setting " out
  // " gives "out".
  if (chosen.empty()) chosen = core::trim(setting);
  if (!chosen.empty()) {
    auto named = core::path_from_text(chosen);
    // A named folder that cannot become a path is an error, with no fallback to downloads.
    if (!named) return make_error(fmt::format("Cannot create export folder {}: {}", chosen, named.error()));
    folder = std::move(*named);
  } else if (auto downloads = core::download_dir()) {
    folder = *downloads;
  } else if (auto documents = core::document_dir()) {
    folder = *documents;
  } else {
    folder = ".";
  }
  if (Status s = core::create_dirs(folder); !s) {
    return make_error(fmt::format("Cannot create export folder {}: {}", folder.string(), s.error()));
  }
  return folder;
}

Result<std::string> write_export(const fs::path& folder, const std::string& name, std::string_view bytes) {
  const fs::path file = folder / name;
  if (Status s = core::write_file_direct(file, bytes); !s) return make_error(s.error());
  return file.string();
}

}  // namespace vellamorth::retainer
