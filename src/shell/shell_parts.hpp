#pragma once
// What the parts of the shell share, on the main thread: the running application's state and
// what each part offers the others.
//   builder.cpp            Builder, AppHandle, the GtkApplication and its start
//   window.cpp             window "main", its web view and WebviewWindow
//   bridge.cpp             the script-message bridge and its replies
//   uri_schemes.cpp        the page scheme and the asset scheme with their checks
//   navigation_policy.cpp  which navigations, new windows and drops the web view allows
//   window_icon.cpp        the one decoding of the window icons
//   automation.cpp         WebDriver's way in, for the end-to-end test executable only
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "core/instance_lock.hpp"
#include "platform/glib_ptr.hpp"
#include "shell/command_router.hpp"
#include "shell/gtk_services.hpp"
#include "shell/shell.hpp"

namespace vellamorth::shell {

struct Builder::Options {
  bool single_instance = false;
  InstanceCallback on_second_start;
  bool dialog = false;
  bool opener = false;
  SetupHook setup;
  Dispatcher dispatcher;
  PageHook page_loaded;
  bool automation = false;
};

struct AppState {
  Context context;
  Builder::Options* options = nullptr;
  GtkApplication* app = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::unique_ptr<GtkServices> services;
  std::unique_ptr<CommandRouter> router;
  core::InstanceLock lock;
  bool page_loaded_once = false;
  int exit_status = 0;
  bool exit_requested = false;
};

// bridge.cpp
// Marks the calling thread as the one that runs the main loop.
void set_main_thread();
// Runs `fn` on the main thread: at once when called there, else queued on the main loop.
void run_on_main(std::function<void()> fn);
// Answers the page's script messages of window "main" through the router.
void connect_bridge(WebKitUserContentManager* content, AppState* state);

// uri_schemes.cpp
void register_uri_schemes(WebKitWebContext* web_context, AppState* state);

// navigation_policy.cpp
void connect_navigation_policy(WebKitWebView* view, AppState* state);

// request_filter.cpp
// Loads the page into the window's web view once WebKit's request filter is in place: every load
// that is not to the page's scheme or the asset scheme (or an inline data: address) is refused.
void load_page_sealed(AppState* state);

// window.cpp
// The address of the document `view` shows ("" for none).
std::string current_uri(WebKitWebView* view);
void create_main_window(AppState* state);

// window_icon.cpp
// A pixbuf of the image's pixels, or none when they do not match its size.
platform::GObjectPtr<GdkPixbuf> pixbuf_from_rgba(const RgbaImage& image);

}  // namespace vellamorth::shell
