#pragma once
// The folders the program's files go to: the data folder (the data file, the branding images)
// and the export folder (documents, the month CSV, backups), with the writer of an export's file.
// Both are looked up from the environment on every call.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vellamorth::retainer {

inline constexpr std::string_view kAppFolder = "vellamorth";
inline constexpr std::string_view kDataFileName = "vellamorth_data.json";

// "vellamorth" in the user's local data directory, or in the working directory when there is none.
std::filesystem::path data_dir();

// The folder of every export and backup: the override when it is not blank, else the setting
// when it is not blank (both trimmed), else the user's download directory, else the documents
// directory, else ".". Created with its parents; "Cannot create export folder {}: {}" on failure.
Result<std::filesystem::path> export_dir(std::string_view setting, const std::optional<std::string>& override_folder);

// Writes `bytes` whole to the file `name` in `folder` (created or emptied, no temporary file) and
// returns the file's path as text, or the system's error text.
Result<std::string> write_export(const std::filesystem::path& folder, const std::string& name, std::string_view bytes);

}  // namespace vellamorth::retainer
