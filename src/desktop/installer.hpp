#pragma once
// Self-installation of the running AppImage into the user's home (the file, an icon in the icon
// theme, a launcher entry), the install prompt's state, the declined offer, and the dock pin.
//
// Everything here runs on the main thread and waits there for the external helpers it starts
// (`update-desktop-database`, `gtk-update-icon-cache`, `gsettings`), each at most `helper_limit`;
// a helper that takes longer is left to finish on its own and counts as failed.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "desktop/process.hpp"

namespace vellamorth::desktop {

namespace installer {

// home/.local/bin/vellamorth.AppImage (relative to the working folder without a home).
std::filesystem::path installed_bin();
// home/.local/share/applications/vellamorth.desktop (likewise).
std::filesystem::path desktop_file();
// config/vellamorth/.install_skipped (".install_skipped" without a configuration folder).
std::filesystem::path skip_marker();

// "installed", "repair", "prompt" or "skipped", worked out afresh from the files and APPIMAGE.
std::string install_prompt_state();

// Installs the AppImage that APPIMAGE names and returns the installed file's path.
Result<std::string> install(std::chrono::milliseconds helper_limit = kHelperTimeLimit);

// Remembers that the user declined the install offer.
Status skip_install();

// Whether `gsettings` can read the GNOME dock's favourites.
bool is_dock_pin_available(std::chrono::milliseconds helper_limit = kHelperTimeLimit);

// Appends 'vellamorth.desktop' to the GNOME dock's favourites unless it is there already.
Status pin_to_dock(std::chrono::milliseconds helper_limit = kHelperTimeLimit);

// The installed file's path as the launcher entry's Exec key holds it: bare when it has no
// character the Desktop Entry Specification reserves, else double-quoted with its escapes; "%"
// as "%%" either way.
std::string exec_argument(std::string_view path);

// The nine lines of the launcher entry for the installed file at `installed`.
std::string desktop_entry(const std::filesystem::path& installed);

// The favourites list with the program's entry appended, from the list `gsettings get` printed
// (trimmed); none when it holds the entry already.
std::optional<std::string> favourites_with_entry(std::string_view current);

}  // namespace installer

// The install state for the page's install prompt.
std::string check_install_prompt();

}  // namespace vellamorth::desktop
