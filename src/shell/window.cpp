// Window "main": its web view with the page, and what the program's callbacks may do with it.
#include <memory>
#include <utility>

#include "shell/automation.hpp"
#include "shell/scopes.hpp"
#include "shell/shell_parts.hpp"

namespace vellamorth::shell {

using platform::adopt;
using platform::GCharPtr;
using platform::GErrorSlot;

// Builds window "main" around a WebKit view and gives the program's callbacks their operations on
// it. create_main_window makes the window, lets create_web_view wire schemes, bridge, settings and
// navigation policy, and then starts the page load; on_load_changed later reports the first
// finished page. What ties these together is AppState: its window and view pointers are set during
// creation and nulled on destroy, and the WebviewWindow methods go by them, so a handle kept past
// closing gets an error, an empty value or no effect. current_uri turns a null view or address
// into "", which spares its callers that check.
std::string current_uri(WebKitWebView* view) {
  const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  return uri != nullptr ? uri : "";
}

namespace {

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* state = static_cast<AppState*>(data);
  // The finished event comes again for later loads, so the flag limits the hook to one run. It is
  // set before the hook is called, so a load that the hook itself starts cannot run it twice.
  if (event != WEBKIT_LOAD_FINISHED || state->page_loaded_once) return;
  // Another address finishing first leaves the flag unset, and the hook still waits for the page.
  if (!is_own_page_uri(current_uri(view))) return;
  state->page_loaded_once = true;
  if (state->options->page_loaded) {
    AppHandle handle(state);
    state->options->page_loaded(handle);
  }
}

WebKitWebView* create_web_view(AppState* state) {
  const auto data_dir = webview_data_folder();
  const auto cache_dir = webview_cache_folder();
  const auto data_manager = adopt(webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                                  "base-cache-directory", cache_dir.c_str(), nullptr));
  const auto web_context = adopt(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  webkit_web_context_set_cache_model(web_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_uri_schemes(web_context.get(), state);

  const auto content = adopt(webkit_user_content_manager_new());
  // The bridge is connected before the view exists, so the first document already finds it.
  connect_bridge(content.get(), state);

  const auto settings = adopt(webkit_settings_new());
  webkit_settings_set_enable_javascript(settings.get(), TRUE);
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings.get(), FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings.get(), FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);

  // A floating reference: the window takes it when the view is added.
  const gboolean automation = state->options->automation ? TRUE : FALSE;
  // WebKit accepts the context, content manager and automation flag only at construction, so
  // everything above must be ready by now. The view holds its own references, and the local ones
  // may end with this function.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(),
                                            "user-content-manager", content.get(), "settings", settings.get(),
                                            "is-controlled-by-automation", automation, nullptr));
  if (automation) allow_automation(web_context.get(), view, state->context.package);
  connect_navigation_policy(view, state);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state);
  return view;
}

// From here on every handle sees a closed window. The services also lose their parent, which would
// otherwise point to a destroyed widget.
void on_window_destroy(GtkWidget*, gpointer data) {
  auto* state = static_cast<AppState*>(data);
  state->window = nullptr;
  state->view = nullptr;
  if (state->services) state->services->set_parent(nullptr);
}

}  // namespace

// Needs state->app, state->options and state->services set beforehand.
void create_main_window(AppState* state) {
  const WindowConfig& wc = state->context.config.window;
  // Every window the shell creates gets the small icon, decoded as the window's own icon is.
  if (!state->context.default_window_icon.empty()) {
    // An icon that cannot be decoded is skipped; it does not stop the window from opening.
    if (auto image = decode_png_rgba(state->context.default_window_icon)) {
      if (const auto pixbuf = pixbuf_from_rgba(*image)) gtk_window_set_default_icon(pixbuf.get());
    }
  }
  GtkWidget* window = gtk_application_window_new(state->app);
  gtk_window_set_title(GTK_WINDOW(window), wc.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), wc.width, wc.height);
  gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
  state->view = create_web_view(state);
  // The minimum inner size is the web view's own minimum.
  gtk_widget_set_size_request(GTK_WIDGET(state->view), wc.min_width, wc.min_height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(state->view));
  state->window = GTK_WINDOW(window);
  state->services->set_parent(state->window);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), state);
  // Loading waits for the request filter and may go on after this call returns, so the stored view
  // and the destroy handler come first.
  load_page_sealed(state);
  gtk_widget_show_all(window);
  gtk_window_present(state->window);
}

// ---- WebviewWindow

Status WebviewWindow::show() {
  if (app_->window == nullptr) return make_error("window is closed");
  gtk_widget_show(GTK_WIDGET(app_->window));
  // The GdkWindow is null until the widget is realized. Showing it also raises a window that is
  // already visible, where gtk_widget_show alone would do nothing.
  if (GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(app_->window))) gdk_window_show(w);
  return {};
}

Status WebviewWindow::set_focus() {
  if (app_->window == nullptr) return make_error("window is closed");
  gtk_window_present(app_->window);
  return {};
}

Status WebviewWindow::set_icon(const RgbaImage& image) {
  if (app_->window == nullptr) return make_error("window is closed");
  // Repeats the test in pixbuf_from_rgba to give a mismatch its own error text. A 128 x 128 image
  // needs 128 * 128 * 4 = 65536 bytes.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
    return make_error("icon pixels do not match its size");
  }
  const auto pixbuf = pixbuf_from_rgba(image);
  if (pixbuf == nullptr) return make_error("cannot build the icon");
  gtk_window_set_icon(app_->window, pixbuf.get());
  return {};
}

// Measures the web view, not the whole window; {0, 0} means it is closed.
std::pair<int, int> WebviewWindow::inner_size() const {
  if (app_->view == nullptr) return {0, 0};
  GtkAllocation a{};
  gtk_widget_get_allocation(GTK_WIDGET(app_->view), &a);
  return {a.width, a.height};
}

void WebviewWindow::request_inner_size(int width, int height) {
  if (app_->window != nullptr) gtk_window_resize(app_->window, width, height);
}

// GTK only queues the close, so the window and view pointers stay set until on_window_destroy
// runs.
void WebviewWindow::close() {
  if (app_->window != nullptr) gtk_window_close(app_->window);
}

std::string WebviewWindow::url() const { return current_uri(app_->view); }

namespace {

// Carries the callback through WebKit's untyped data pointer; the pending call owns it until
// on_evaluated.
struct EvalCall {
  std::function<void(Result<std::string>)> done;
};

void on_evaluated(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes the box back at once, so each return path frees it.
  const std::unique_ptr<EvalCall> call(static_cast<EvalCall*>(data));
  GErrorSlot err;
  const auto value =
      adopt(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, err.out()));
  if (value == nullptr) return call->done(make_error(err.text("evaluation failed")));
  std::string json = "null";
  // Undefined has no JSON form and is reported as "null". A body of "return 1 + 1" gives "2", one
  // without a return gives "null".
  if (!jsc_value_is_undefined(value.get())) {
    const GCharPtr j(jsc_value_to_json(value.get(), 0));
    if (j != nullptr) json = j.get();
  }
  call->done(std::move(json));
}

}  // namespace

// `body` is the body of an async function, so it needs a return to yield a value. On a closed
// window `done` runs before this returns, otherwise later from the main loop.
void WebviewWindow::evaluate(const std::string& body, std::function<void(Result<std::string>)> done) {
  if (app_->view == nullptr) return done(make_error("window is closed"));
  webkit_web_view_call_async_javascript_function(app_->view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_evaluated, new EvalCall{std::move(done)});
}

}  // namespace vellamorth::shell
