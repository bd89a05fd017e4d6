/*
 * Finds the user's home, data, config, cache, download and document directories by trying sources
 * in order and answering with the first usable one. The base directories fall back from an XDG
 * variable to a subfolder of the home directory; the download and document folders fall back to a
 * parsed config file, itself found through the config directory. An empty optional means no source
 * gave a value. No function here checks that a directory exists or creates it.
 */
#include "core/dirs.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs.hpp"

namespace vellamorth::core {
namespace {

namespace fs = std::filesystem;

// An empty variable counts as unset, so a returned string has at least one character and
// absolute_env may call front() on it.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

std::optional<fs::path> absolute_env(const char* name) {
  auto v = env(name);
  if (!v || v->front() != '/') return std::nullopt;  // relative values are ignored
  return fs::path(*v);
}

std::optional<fs::path> password_home() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no fixed limit; 4096 is then only a first guess, which the loop
  // doubles on ERANGE until the buffer has reached 1 MiB.
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 4096);
  for (;;) {
    struct passwd pw {};
    struct passwd* found = nullptr;
    const int rc = ::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found);
    if (rc == ERANGE && buf.size() < (std::size_t{1} << 20)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    // A user without an entry shows as rc 0 with `found` null, so both are tested.
    if (rc != 0 || found == nullptr || pw.pw_dir == nullptr || *pw.pw_dir == '\0') return std::nullopt;
    // pw_dir points into `buf`, so the path must copy it before returning.
    return fs::path(pw.pw_dir);
  }
}

std::optional<fs::path> home_relative(const char* sub) {
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / sub;
}

// Reads one entry of user-dirs.dirs, written by xdg-user-dirs-update as shell assignments:
//   XDG_DOWNLOAD_DIR="$HOME/Downloads"
// The value is "$HOME" or "$HOME/..." or an absolute path, in double quotes, with backslash
// escapes. The last assignment of the name wins, as when the shell reads the file.
std::optional<fs::path> user_dirs_entry(std::string_view name) {
  auto config = config_dir();
  if (!config) return std::nullopt;
  auto text = read_file(*config / "user-dirs.dirs");
  if (!text) return std::nullopt;

  std::optional<fs::path> result;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);

    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.substr(0, name.size()) != name) continue;
    line.remove_prefix(name.size());
    // A longer name sharing the prefix fails here, as its next character is not '='. The minimum
    // of 3 keeps one quote from serving as both ends and the subtraction below from wrapping.
    if (line.size() < 3 || line[0] != '=' || line[1] != '"' || line.back() != '"') continue;
    line = line.substr(2, line.size() - 3);

    std::string value;
    bool escaped = false;
    for (char c : line) {
      if (!escaped && c == '\\') {
        escaped = true;
        continue;
      }
      escaped = false;
      value.push_back(c);
    }

    std::optional<fs::path> path;
    constexpr std::string_view kHome = "$HOME";
    if (value.compare(0, kHome.size(), kHome) == 0 && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
      if (auto home = home_dir(); home && home->is_absolute()) {
        // Leading slashes must go: appending "/Downloads" would replace the home path, while
        // "Downloads" extends it.
        std::string tail = value.substr(kHome.size());
        while (!tail.empty() && tail.front() == '/') tail.erase(0, 1);
        path = tail.empty() ? *home : *home / tail;
      }
    } else if (!value.empty() && value.front() == '/') {
      path = fs::path(value);
    }
    // An unusable later assignment leaves an earlier good one standing.
    if (path) result = std::move(path);
  }
  return result;
}

std::optional<fs::path> user_dir(const char* name) {
  if (auto v = absolute_env(name)) return v;
  return user_dirs_entry(name);
}

}  // namespace

std::optional<fs::path> home_dir() {
  if (auto v = env("HOME")) return fs::path(*v);
  return password_home();
}

std::optional<fs::path> data_local_dir() {
  if (auto v = absolute_env("XDG_DATA_HOME")) return v;
  return home_relative(".local/share");
}

std::optional<fs::path> config_dir() {
  if (auto v = absolute_env("XDG_CONFIG_HOME")) return v;
  return home_relative(".config");
}

std::optional<fs::path> cache_dir() {
  if (auto v = absolute_env("XDG_CACHE_HOME")) return v;
  return home_relative(".cache");
}

std::optional<fs::path> download_dir() { return user_dir("XDG_DOWNLOAD_DIR"); }

std::optional<fs::path> document_dir() { return user_dir("XDG_DOCUMENTS_DIR"); }

}  // namespace vellamorth::core
