#pragma once
// The user's directories, looked up from the environment on every call (so that a changed HOME
// or XDG variable is seen at once; GLib's lookups cache the first answer).
#include <filesystem>
#include <optional>

namespace vellamorth::core {

// HOME when set and not empty, else the home directory of the user's password entry.
std::optional<std::filesystem::path> home_dir();

// XDG_DATA_HOME when it is an absolute path, else HOME/.local/share.
std::optional<std::filesystem::path> data_local_dir();

// XDG_CONFIG_HOME when it is an absolute path, else HOME/.config.
std::optional<std::filesystem::path> config_dir();

// XDG_CACHE_HOME when it is an absolute path, else HOME/.cache.
std::optional<std::filesystem::path> cache_dir();

// XDG_DOWNLOAD_DIR / XDG_DOCUMENTS_DIR when set to an absolute path, else the entry of
// config_dir()/user-dirs.dirs ("$HOME/..." or an absolute path); none when neither gives one.
std::optional<std::filesystem::path> download_dir();
std::optional<std::filesystem::path> document_dir();

}  // namespace vellamorth::core
