/*
 * Decides which URLs and local files a request may reach, and turns the request's text into a real
 * path. An asset address is percent-decoded by asset_request_path, and the path it gives then goes
 * to resolve_in_folder, which compares the link-free forms of file and folder. No state is kept
 * here, so an answer describes the file system at the moment of the call, and a caller that opens
 * the file later has to check again.
 */
#include "shell/scopes.hpp"

#include <fmt/format.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>

#include "app/written_files.hpp"
#include "core/dirs.hpp"

namespace vellamorth::shell {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

constexpr std::string_view kWebviewFolder = "vellamorth-webview";

Result<fs::path> real_path(const fs::path& p) {
  // realpath allocates the result with malloc when given a null buffer, so it is released with
  // free; it fails when a component does not exist.
  std::unique_ptr<char, decltype(&::free)> r(::realpath(p.c_str(), nullptr), &::free);
  if (!r) return make_error(fmt::format("Cannot resolve {}", p.string()));
  return fs::path(r.get());
}

Result<fs::path> resolve_regular_file(const fs::path& path) {
  if (!path.is_absolute()) return make_error(fmt::format("Not an absolute path: {}", path.string()));
  auto resolved = real_path(path);
  if (!resolved) return resolved;
  struct stat st {};
  if (::stat(resolved->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return make_error(fmt::format("Not a file: {}", path.string()));
  }
  return resolved;
}

}  // namespace

bool url_in_open_scope(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = lower(url.substr(0, colon));
  const std::string_view rest = url.substr(colon + 1);
  if (scheme == "mailto" || scheme == "tel") return true;
  if (scheme == "http" || scheme == "https") return rest.substr(0, 2) == "//";
  return false;
}

// The same bases as the data folder's (retainer::data_dir), and the same working directory when
// there is none.
fs::path webview_data_folder() { return core::data_local_dir().value_or(".") / kWebviewFolder; }
fs::path webview_cache_folder() { return core::cache_dir().value_or(".") / kWebviewFolder; }

Result<std::string> percent_decode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return make_error("malformed escape");
      const int hi = hex(text[i + 1]);
      const int lo = hex(text[i + 2]);
      if (hi < 0 || lo < 0) return make_error("malformed escape");
      // "%2F" gives 2 * 16 + 15 = 47, which is '/'. The output is not decoded again, so "%252F"
      // ends as "%2F".
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    if (c == '\0') return make_error("NUL in path");
    out.push_back(c);
  }
  return out;
}

Result<fs::path> asset_request_path(std::string_view url_path) {
  // Only one slash goes, and before decoding: an encoded leading slash survives and is not doubled
  // below.
  if (!url_path.empty() && url_path.front() == '/') url_path.remove_prefix(1);
  auto decoded = percent_decode(url_path);
  if (!decoded) return make_error(decoded.error());
  if (decoded->empty() || decoded->front() != '/') return fs::path("/" + *decoded);
  return fs::path(*decoded);
}

bool asset_host_allowed(std::string_view uri) {
  const std::size_t start = uri.find("://");
  if (start == std::string_view::npos) return false;
  std::string_view rest = uri.substr(start + 3);
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.size() != 9) return false;
  for (std::size_t i = 0; i < host.size(); ++i) {
    const char c = host[i] >= 'A' && host[i] <= 'Z' ? static_cast<char>(host[i] - 'A' + 'a') : host[i];
    if (c != "localhost"[i]) return false;
  }
  return true;
}

// Whole components must match, so "/a/bc" is not within "/a/b", as a plain prefix test would say.
bool path_within(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator gives an empty last component
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

Result<fs::path> resolve_in_folder(const fs::path& path, const fs::path& folder) {
  // The folder is resolved too: if it were reached through a link, the resolved file would not
  // start with its unresolved name. A folder that does not exist refuses every path.
  auto root = real_path(folder);
  if (!root) return make_error(fmt::format("Not allowed: {}", path.string()));
  auto resolved = resolve_regular_file(path);
  if (!resolved) return resolved;
  if (!path_within(*resolved, *root)) return make_error(fmt::format("Not allowed: {}", path.string()));
  return resolved;
}

Result<fs::path> resolve_written_file(const fs::path& path) {
  // A relative path is refused without asking, with the same message as a file that was not
  // written by the program.
  auto resolved = path.is_absolute() ? app::written_regular_file(path) : std::nullopt;
  if (!resolved) return make_error(fmt::format("Not allowed to open path {}", path.string()));
  return *resolved;
}

}  // namespace vellamorth::shell
