#pragma once
// What the page may reach outside itself: which URLs it may open, which local files it may load
// through the asset scheme, and which files it may open or reveal.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vellamorth::shell {

// "mailto:", "tel:", "http://" and "https://" URLs; the scheme is compared without case.
bool url_in_open_scope(std::string_view url);

// The folders of the web view's own website data and cache, apart from the data folder
// (retainer::data_dir): "vellamorth-webview" in the user's local data and cache directories,
// looked up through core/dirs as the data folder is, on every call.
std::filesystem::path webview_data_folder();
std::filesystem::path webview_cache_folder();

// Percent-decoding of a URL path; fails on a malformed escape or an encoded NUL.
Result<std::string> percent_decode(std::string_view text);

// The local path that an asset address's path names: "/%2Fhome%2Fu%2Fx.png" and "/home/u/x.png"
// both give "/home/u/x.png".
Result<std::filesystem::path> asset_request_path(std::string_view url_path);

// Whether an asset address names the one host the asset scheme answers, "localhost"
// ("asset://localhost/..."); any other host, a port or user information is refused.
bool asset_host_allowed(std::string_view uri);

// True when `path` is `folder` or lies below it, compared component by component on the two
// paths as given (resolve them first).
bool path_within(const std::filesystem::path& path, const std::filesystem::path& folder);

// Resolves `path` (every symbolic link followed) and accepts it only when it is a regular file
// at or below the resolved `folder`. Gives the resolved path.
Result<std::filesystem::path> resolve_in_folder(const std::filesystem::path& path, const std::filesystem::path& folder);

// Accepts `path` for opening or revealing only when it is a regular file that the program wrote
// during this run. Gives the resolved path.
Result<std::filesystem::path> resolve_written_file(const std::filesystem::path& path);

}  // namespace vellamorth::shell
