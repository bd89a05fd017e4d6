#pragma once
// The fixed configuration of the application and of its one window. Nothing of it is read from
// a file at run time and nothing changes it while the program runs.
#include <string>

namespace vellamorth::shell {

struct WindowConfig {
  std::string label = "main";
  std::string page = "index.html";
  std::string title = "Vellamorth";
  int width = 1440;  // inner size when created, logical pixels
  int height = 640;
  int min_width = 1024;  // the window cannot be made smaller
  int min_height = 480;
};

struct AppConfig {
  std::string product_name = "Vellamorth";
  std::string version = VELLAMORTH_VERSION;  // the project version of the build
  // The D-Bus name under which a running instance is found; a second start hands over to it.
  std::string identifier = "dev.vellamorth.Vellamorth";
  std::string description = "Vellamorth \xE2\x80\x94 local-first retainer burn tracker";
  WindowConfig window;
};

// Our own page is served from this scheme and host; nothing else is trusted.
inline constexpr const char* kPageScheme = "vellamorth";
inline constexpr const char* kPageOrigin = "vellamorth://localhost";
// Local files the page may show (the logo preview) come through this scheme.
inline constexpr const char* kAssetScheme = "asset";

// The address of a page file of the asset table, e.g. "vellamorth://localhost/index.html".
std::string page_url(const std::string& page);

// True when `uri` is a document of our own page: scheme "vellamorth", host "localhost".
bool is_own_page_uri(const std::string& uri);

}  // namespace vellamorth::shell
