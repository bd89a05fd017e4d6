#pragma once
// Our own small web-view application shell: one GtkApplication (single instance over the session
// bus), window "main" holding a web view with the embedded page, the command bridge, the
// permission gate and the dialog and opener services. This header names no GTK or WebKit type,
// so the process entry and the tools build against it without them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "shell/app_config.hpp"
#include "shell/asset_table.hpp"
#include "shell/command_router.hpp"

namespace vellamorth::shell {

struct PackageInfo {
  std::string name;
  std::string version;
};

// Everything the shell is started with: the configuration, the page's files and the package.
struct Context {
  AppConfig config;
  AssetTable assets;
  PackageInfo package;
  // The PNG image the shell gives each window it creates (the 32 x 32 application icon).
  std::span<const std::uint8_t> default_window_icon;
};

// The context of this program, from the built-in configuration and the embedded page.
Context generate_context();

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // 8-bit RGBA rows, width * 4 bytes each
};

// Decodes a PNG image into 8-bit RGBA pixels.
Result<RgbaImage> decode_png_rgba(std::span<const std::uint8_t> png);

struct AppState;

// A window of the running shell. Valid on the main thread while the window exists.
class WebviewWindow {
 public:
  explicit WebviewWindow(AppState* app) : app_(app) {}

  Status show();
  Status set_focus();
  Status set_icon(const RgbaImage& image);

  // The inner size in logical pixels, and a request to change it (the minimum size applies).
  std::pair<int, int> inner_size() const;
  void request_inner_size(int width, int height);
  // Asks the window to close, as its close button does.
  void close();
  // The address of the document the window shows.
  std::string url() const;
  // Runs `body` as the body of an async function in the page and hands `done` the JSON text of
  // its result, or the text of the exception it ended with. For the program's own tools that
  // drive the real page from outside (end-to-end tests, benchmarks); the page cannot reach it.
  void evaluate(const std::string& body, std::function<void(Result<std::string>)> done);

 private:
  AppState* app_;
};

// What the callbacks receive: the running application.
class AppHandle {
 public:
  explicit AppHandle(AppState* app) : app_(app) {}
  std::optional<WebviewWindow> get_webview_window(std::string_view label) const;
  // Ends the event loop; `run` then returns `status`.
  void exit(int status);

 private:
  AppState* app_;
};

using SetupHook = std::function<Status(AppHandle&)>;
// The single-instance callback: the running instance is told of a second start, with that
// start's arguments and working directory.
using InstanceCallback = std::function<void(AppHandle&, const std::vector<std::string>& args, const std::string& cwd)>;
using PageHook = std::function<void(AppHandle&)>;

class Builder {
 public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;

  Builder& plugin_single_instance(InstanceCallback on_second_start);
  Builder& plugin_dialog();
  Builder& plugin_opener();
  Builder& setup(SetupHook hook);
  Builder& invoke_handler(Dispatcher dispatcher);
  // Called once, on the main thread, when the first document of window "main" has loaded.
  Builder& on_page_loaded(PageHook hook);
  // Lets WebDriver (WebKitWebDriver) drive window "main". Only the end-to-end test executable
  // calls it; the program itself never allows automation.
  Builder& allow_automation();

  // Builds the runtime, hands over to a running instance (status 0) or creates window "main",
  // runs the setup hook and the event loop until the application ends. Returns the exit status.
  int run(Context context);

  struct Options;

 private:
  std::unique_ptr<Options> options_;
};

}  // namespace vellamorth::shell
