#include "desktop/installer.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <vector>

#include "core/dirs.hpp"
#include "core/fs.hpp"
#include "core/os_error.hpp"
#include "core/utf8.hpp"
#include "resources/icons.hpp"

namespace vellamorth::desktop {
namespace installer {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAppName = "vellamorth";

// The home folder, or the working folder's relative paths when the system names none.
fs::path home_base() { return core::home_dir().value_or(fs::path()); }

fs::path bin_dir(const fs::path& home) { return home / ".local" / "bin"; }
fs::path applications_dir(const fs::path& home) { return home / ".local" / "share" / "applications"; }
fs::path icon_theme_dir(const fs::path& home) { return home / ".local" / "share" / "icons" / "hicolor"; }
fs::path icon_dir(const fs::path& home) { return icon_theme_dir(home) / "256x256" / "apps"; }
fs::path installed_bin_in(const fs::path& home) { return bin_dir(home) / "vellamorth.AppImage"; }
fs::path desktop_file_in(const fs::path& home) { return applications_dir(home) / "vellamorth.desktop"; }

// APPIMAGE, when the environment holds it as UTF-8 text (the empty text included).
std::optional<std::string> appimage() {
  const char* value = std::getenv("APPIMAGE");
  if (value == nullptr || !core::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

bool has_metadata(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// The path's components without empty ones and without "." past the first: "a//b/./c/" and
// "a/b/c" are one path. Links and ".." are left as they are.
std::vector<fs::path> components(const fs::path& p) {
  std::vector<fs::path> out;
  for (const fs::path& part : p) {
    if (part.empty() || (part == "." && !out.empty())) continue;
    out.push_back(part);
  }
  return out;
}

// A path as a text for a message or a reply.
std::string display(const fs::path& p) { return core::to_utf8_lossy(p.native()); }

// A folder handed to a helper; one whose path is not UTF-8 is passed as the empty text.
std::string helper_arg(const fs::path& p) { return core::is_valid_utf8(p.native()) ? p.native() : std::string(); }

Error os_error(int errnum, std::string_view what) {
  return make_error(fmt::format("{}: {}", what, core::os_error_text(errnum)));
}

// Puts the AppImage at `installed`: a copy beside it first, made executable, then moved over it,
// so that the installed file is never half written.
Status place_app_image(const fs::path& source, const fs::path& installed) {
  if (components(source) == components(installed)) {
    if (::chmod(installed.c_str(), 0755) != 0) return os_error(errno, "chmod");
    return {};
  }
  fs::path temp = installed;
  temp.replace_extension(".AppImage.tmp");
  std::error_code ec;
  fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
  if (ec) return os_error(ec.value(), "copy AppImage");
  if (::chmod(temp.c_str(), 0755) != 0) return os_error(errno, "chmod");
  if (::rename(temp.c_str(), installed.c_str()) != 0) return os_error(errno, "install AppImage");
  return {};
}

}  // namespace

fs::path installed_bin() { return installed_bin_in(home_base()); }

fs::path desktop_file() { return desktop_file_in(home_base()); }

fs::path skip_marker() {
  const auto config = core::config_dir();
  if (!config) return ".install_skipped";
  return *config / kAppName / ".install_skipped";
}

std::string exec_argument(std::string_view path) {
  // The characters that make the Desktop Entry Specification quote an argument, and those that
  // take a backslash inside the quotes.
  constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  constexpr std::string_view escaped_in_quotes = "\"`$\\";
  std::string arg;
  if (path.find_first_of(reserved) == std::string_view::npos) {
    arg = path;
  } else {
    arg = "\"";
    for (char c : path) {
      if (escaped_in_quotes.find(c) != std::string_view::npos) arg += '\\';
      arg += c;
    }
    arg += '"';
  }
  // The escapes of every string value of a desktop file apply on top of the quoting; "%"
  // would start a field code.
  std::string out;
  out.reserve(arg.size());
  for (char c : arg) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '%':
        out += "%%";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string desktop_entry(const fs::path& installed) {
  return fmt::format(
      "[Desktop Entry]\n"
      "Name=Vellamorth\n"
      "Comment=Local-first retainer burn tracker\n"
      "Exec={}\n"
      "Icon={}\n"
      "Terminal=false\n"
      "Type=Application\n"
      "Categories=Office;Utility;\n"
      "StartupNotify=true\n",
      exec_argument(display(installed)), kAppName);
}

std::string install_prompt_state() {
  const bool from_app_image = appimage().has_value();
  const fs::path entry = desktop_file();
  if (!has_metadata(entry)) {
    if (has_metadata(skip_marker())) return "skipped";
    return from_app_image ? "prompt" : "skipped";
  }

  const std::string installed = installed_bin().native();
  auto text = core::read_file(entry);
  if (text && core::is_valid_utf8(*text) && core::is_valid_utf8(installed)) {
    const std::string needle = exec_argument(installed);
    std::string_view rest = *text;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (line.starts_with("Exec=")) {
        if (line.substr(5).find(needle) != std::string_view::npos) return "installed";
      }
    }
  }
  return from_app_image ? "repair" : "skipped";
}

Status skip_install() {
  const auto config = core::config_dir();
  if (!config) return make_error("Cannot determine config directory");
  const fs::path dir = *config / kAppName;
  if (Status st = core::create_dirs(dir); !st) return st;
  return core::write_file_direct(dir / ".install_skipped", "");
}

Result<std::string> install(std::chrono::milliseconds helper_limit) {
  const auto source = appimage();
  if (!source) return make_error("Not running as an AppImage");
  const auto home = core::home_dir();
  if (!home) return make_error("Cannot determine home directory");

  for (const fs::path& dir : {bin_dir(*home), applications_dir(*home), icon_dir(*home)}) {
    if (Status st = core::create_dirs(dir); !st)
      return make_error(fmt::format("create {}: {}", display(dir), st.error()));
  }
  const fs::path installed = installed_bin_in(*home);
  if (Status st = place_app_image(*source, installed); !st) return make_error(st.error());

  const auto icon = resources::app_icon_128_png();
  const std::string_view icon_bytes(reinterpret_cast<const char*>(icon.data()), icon.size());
  if (Status st = core::write_file_direct(icon_dir(*home) / "vellamorth.png", icon_bytes); !st) {
    return make_error(fmt::format("write icon: {}", st.error()));
  }
  if (Status st = core::write_file_direct(desktop_file_in(*home), desktop_entry(installed)); !st) {
    return make_error(fmt::format("write .desktop: {}", st.error()));
  }

  // Refreshing the caches is a courtesy to the desktop: how it goes does not matter.
  (void)run_program({"update-desktop-database", helper_arg(applications_dir(*home))}, Output::Inherit, helper_limit);
  (void)run_program({"gtk-update-icon-cache", "-f", "-t", helper_arg(icon_theme_dir(*home))}, Output::Inherit,
                    helper_limit);
  return display(installed);
}

}  // namespace installer

std::string check_install_prompt() { return installer::install_prompt_state(); }

}  // namespace vellamorth::desktop
