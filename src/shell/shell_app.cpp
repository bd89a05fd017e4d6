// The GtkApplication, window "main", its web view, the two URI schemes and the bridge.
#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "shell/gtk_services.hpp"
#include "shell/instance_lock.hpp"
#include "shell/scopes.hpp"
#include "shell/shell.hpp"

namespace vellamorth::shell {

// What the Builder calls collect before run. AppState points at it without owning it, so the
// Builder has to outlive the event loop.
struct Builder::Options {
  bool single_instance = false;
  InstanceCallback on_second_start;
  bool dialog = false;
  bool opener = false;
  SetupHook setup;
  Dispatcher dispatcher;
  PageHook page_loaded;
};

// The state of one run, living on the stack of Builder::run and handed as a raw pointer to the GTK
// and WebKit callbacks, AppHandle and WebviewWindow. Its fields are used without a lock, so they
// belong to the main thread. The order of declaration matters: router is given the raw services
// pointer, and it is destroyed before services because it is declared after it.
struct AppState {
  Context context;
  Builder::Options* options = nullptr;
  GtkApplication* app = nullptr;
  // Both window and view are set by create_main_window and cleared by on_window_destroy; null
  // means there is no window, and the WebviewWindow methods test for it.
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::unique_ptr<GtkServices> services;
  std::unique_ptr<CommandRouter> router;
  InstanceLock lock;
  // Stays true after the window is gone: it keeps the page hook to one call and on_activate from
  // building a second window.
  bool page_loaded_once = false;
  int exit_status = 0;
  // Tells a requested exit with status 0 from a loop that simply ended, since both leave
  // exit_status at 0.
  bool exit_requested = false;
};

namespace {

std::thread::id g_main_thread;

// Runs `fn` on the main thread: at once when called there, else queued on the main loop.
void run_on_main(std::function<void()> fn) {
  if (std::this_thread::get_id() == g_main_thread) {
    fn();
    return;
  }
  // The source needs its own copy, since the caller returns before it runs. The destroy notify
  // deletes that copy, also when the source is removed without having run.
  auto* heap = new std::function<void()>(std::move(fn));
  GSource* source = g_idle_source_new();
  // An idle source starts at the low idle priority; the default priority keeps replies from
  // waiting behind redraws.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

// The one reply of one script message. Whoever calls the reply function, from whatever
// thread, the answer reaches WebKit on the main thread, once.
class ReplyBox {
 public:
  // Takes its own references on the reply and the context, because the command may finish long
  // after on_script_message has returned. send releases them.
  ReplyBox(WebKitScriptMessageReply* reply, JSCContext* ctx, std::string command)
      : reply_(webkit_script_message_reply_ref(reply)),
        ctx_(JSC_CONTEXT(g_object_ref(ctx))),
        command_(std::move(command)) {}

  ~ReplyBox() {
    // Every copy of the reply function is gone and nobody answered: tell the page rather than
    // leave its promise pending for ever.
    if (reply_ != nullptr) send(reply_, ctx_, app::Reply::error(fmt::format("Command {} ended without a reply", command_)));
  }

  ReplyBox(const ReplyBox&) = delete;
  ReplyBox& operator=(const ReplyBox&) = delete;

  // Both pointers are swapped out under the lock, so of two calls only the first finds a reply and
  // the second does nothing. Sending happens after the lock is released, since on the main thread
  // send runs at once. The destructor then sees a null reply_ and stays silent.
  void deliver(app::Reply r) {
    WebKitScriptMessageReply* reply = nullptr;
    JSCContext* ctx = nullptr;
    {
      std::lock_guard lock(mutex_);
      std::swap(reply, reply_);
      std::swap(ctx, ctx_);
    }
    if (reply != nullptr) send(reply, ctx, std::move(r));
  }

 private:
  // Consumes both references. They are released inside the queued function, after the answer, so
  // that the JavaScript context is let go on the main thread too.
  static void send(WebKitScriptMessageReply* reply, JSCContext* ctx, app::Reply r) {
    run_on_main([reply, ctx, r = std::move(r)] {
      if (r.ok) {
        JSCValue* value = jsc_value_new_string(ctx, r.body.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
      } else {
        webkit_script_message_reply_return_error_message(reply, r.body.c_str());
      }
      webkit_script_message_reply_unref(reply);
      g_object_unref(ctx);
    });
  }

  std::mutex mutex_;
  WebKitScriptMessageReply* reply_;
  JSCContext* ctx_;
  std::string command_;
};

std::string current_uri(WebKitWebView* view) {
  const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  return uri != nullptr ? uri : "";
}

// Returns TRUE on every path, which tells WebKit that the reply is handled here, now or later.
// Refusals are answered directly; an accepted command is answered through the ReplyBox, when the
// reply function given to the router is called.
gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* state = static_cast<AppState*>(data);
  // The bridge answers only window "main" while it shows our own page. The navigation policy
  // keeps every frame of the window on our own origin, so no other document can post here.
  const Caller caller{state->context.config.window.label, is_own_page_uri(current_uri(state->view))};
  if (!caller.own_page) {
    webkit_script_message_reply_return_error_message(reply, "The command bridge answers only the program's own page");
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "Invalid command message: expected JSON text");
    return TRUE;
  }
  gchar* text = jsc_value_to_string(value);
  auto message = parse_bridge_message(text != nullptr ? text : "");
  g_free(text);
  if (!message) {
    webkit_script_message_reply_return_error_message(reply, message.error().c_str());
    return TRUE;
  }
  // The command name is taken here, before the next line moves the message away. A shared pointer
  // is needed because std::function requires a copyable target and a ReplyBox cannot be copied;
  // when the last copy goes unanswered, the destructor replies.
  auto box = std::make_shared<ReplyBox>(reply, jsc_value_get_context(value), message->cmd);
  state->router->route(caller, std::move(*message), [box](app::Reply r) { box->deliver(std::move(r)); });
  return TRUE;
}

void finish_with_bytes(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length,
                       const std::string& content_type, bool local_file) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (local_file) {
    // A local file is only ever shown as an image: it never runs script, even when opened as a
    // document, and its type is not guessed from its content.
    soup_message_headers_append(headers, "Content-Security-Policy", "sandbox; default-src 'none'");
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", kPageOrigin);
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void refuse(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& text) {
  GError* err = g_error_new_literal(G_IO_ERROR, code, text.c_str());
  webkit_uri_scheme_request_finish_error(request, err);
  g_error_free(err);
}

bool request_from_own_page(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  return view != nullptr && is_own_page_uri(current_uri(view));
}

// Serves the embedded page. The file's bytes are not copied on their way to the stream: the vector
// moves to the heap, the GBytes deletes it with its last reference, and the stream keeps such a
// reference until it is itself released.
void on_page_scheme(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<AppState*>(data);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_own_page_uri(uri)) return refuse(request, G_IO_ERROR_NOT_FOUND, "Not found");
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto file = state->context.assets.serve(path != nullptr && *path != '\0' ? path : "/");
  if (!file) return refuse(request, G_IO_ERROR_NOT_FOUND, file.error());
  auto* bytes = new std::vector<std::uint8_t>(std::move(file->bytes));
  GBytes* gbytes = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                              [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                              bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(gbytes);
  finish_with_bytes(request, stream, static_cast<gint64>(g_bytes_get_size(gbytes)), file->content_type, false);
  g_object_unref(stream);
  g_bytes_unref(gbytes);
}

// Serves a local file as a stream, only to our own page and only from below local_data_folder().
// The checks narrow down step by step: the caller, the decoded path, the resolved path, then the
// opened descriptor itself.
void on_asset_scheme(WebKitURISchemeRequest* request, gpointer) {
  if (!request_from_own_page(request)) return refuse(request, G_IO_ERROR_PERMISSION_DENIED, "Not allowed");
  const char* raw = webkit_uri_scheme_request_get_path(request);
  auto wanted = asset_request_path(raw != nullptr ? raw : "");
  if (!wanted) return refuse(request, G_IO_ERROR_INVALID_ARGUMENT, wanted.error());
  const auto folder = local_data_folder();
  auto resolved = resolve_in_folder(*wanted, folder);
  if (!resolved) return refuse(request, G_IO_ERROR_PERMISSION_DENIED, resolved.error());
  // Open what was checked, then check again what was opened: a link swapped in between the
  // two steps cannot lead outside the folder.
  const int fd = ::open(resolved->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  // O_NOFOLLOW makes the open fail when the last component has become a link, and O_NONBLOCK keeps
  // a FIFO put there from blocking the main thread.
  if (fd < 0) return refuse(request, G_IO_ERROR_NOT_FOUND, "Not found");
  struct stat st {};
  // The /proc entry links to the file that is really open, so resolving it gives that file's
  // present path; a parent directory swapped for a link shows up here, which O_NOFOLLOW does not
  // notice. A file deleted meanwhile no longer resolves and is refused.
  auto opened = resolve_in_folder(fmt::format("/proc/self/fd/{}", fd), folder);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !opened) {
    ::close(fd);
    return refuse(request, G_IO_ERROR_PERMISSION_DENIED, "Not allowed");
  }
  // TRUE hands the descriptor to the stream, which closes it; the length comes from the same
  // descriptor, not from the path.
  GInputStream* stream = g_unix_input_stream_new(fd, TRUE);
  finish_with_bytes(request, stream, static_cast<gint64>(st.st_size), content_type_for(resolved->string()), true);
  g_object_unref(stream);
}

// Link clicks that leave the page for the desktop: a primary-button click (without Alt or
// Meta) on a link with target "_blank", or on any link with Ctrl or Shift held, whose URL is
// http, https, mailto or tel.
bool opens_externally(WebKitNavigationAction* action, bool new_window, const std::string& uri) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return false;
  // Button 0 means that no mouse started the navigation, so a link followed by keyboard stays with
  // the page policy.
  if (webkit_navigation_action_get_mouse_button(action) != 1) return false;
  const guint mods = webkit_navigation_action_get_modifiers(action);
  if ((mods & (GDK_MOD1_MASK | GDK_META_MASK)) != 0) return false;
  if (!new_window && (mods & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) == 0) return false;
  return url_in_open_scope(uri);
}

// Returning TRUE means the decision was made here; FALSE leaves it to WebKit's default handling.
// External links are looked at first, because the rule for foreign documents would simply drop
// them.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* req = webkit_navigation_action_get_request(action);
  const std::string uri = req != nullptr && webkit_uri_request_get_uri(req) ? webkit_uri_request_get_uri(req) : "";
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  if (opens_externally(action, new_window, uri)) {
    launch_default_for_uri(uri, [](std::optional<std::string>) {});
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // No new windows, and no document from anywhere but our own page, in any frame.
  if (new_window || !is_own_page_uri(uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

bool carries_files(GdkDragContext* ctx) {
  for (GList* t = gdk_drag_context_list_targets(ctx); t != nullptr; t = t->next) {
    gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(t->data));
    const bool files = name != nullptr && std::strcmp(name, "text/uri-list") == 0;
    g_free(name);
    if (files) return true;
  }
  return false;
}

// A file dropped on the window does nothing: the page has no drop targets, and the web view
// must not open the file.
gboolean on_drag_motion(GtkWidget*, GdkDragContext* ctx, gint, gint, guint time, gpointer) {
  if (!carries_files(ctx)) return FALSE;
  // Action 0 tells the source that a drop is not accepted here; TRUE keeps the web view's own
  // handler from running.
  gdk_drag_status(ctx, static_cast<GdkDragAction>(0), time);
  return TRUE;
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext* ctx, gint, gint, guint time, gpointer) {
  if (!carries_files(ctx)) return FALSE;
  // The drop still has to be finished, as failed and without deleting the source's data, or the
  // source would keep waiting.
  gtk_drag_finish(ctx, FALSE, FALSE, time);
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* state = static_cast<AppState*>(data);
  if (event != WEBKIT_LOAD_FINISHED || state->page_loaded_once) return;
  if (!is_own_page_uri(current_uri(view))) return;
  // Set before the hook runs, so a load that the hook starts, or a later reload, cannot call it
  // again.
  state->page_loaded_once = true;
  if (state->options->page_loaded) {
    AppHandle handle(state);
    state->options->page_loaded(handle);
  }
}

// Builds the web view with its own context: storage folders, the two schemes, the script bridge
// and the settings. Schemes and bridge are in place before the view exists, so the first load
// finds them. The view is returned with a floating reference, which the window's container takes
// over.
WebKitWebView* create_web_view(AppState* state) {
  const auto data_dir = webview_data_folder();
  const auto cache_dir = webview_cache_folder();
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  webkit_web_context_register_uri_scheme(web_context, kPageScheme, on_page_scheme, state, nullptr);
  webkit_web_context_register_uri_scheme(web_context, kAssetScheme, on_asset_scheme, state, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  for (const char* scheme : {kPageScheme, kAssetScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Connected before the name is registered, so that no message can arrive without a handler. The
  // signal's detail and the registered name must be the same text.
  g_signal_connect(content, "script-message-with-reply-received::vellamorth", G_CALLBACK(on_script_message), state);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "vellamorth", nullptr);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                            content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(web_context);

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state);
  g_signal_connect(view, "create", G_CALLBACK(on_create), state);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), state);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state);
  return view;
}

void set_default_icon(const Context& context) {
  if (context.default_window_icon.empty()) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  if (gdk_pixbuf_loader_write(loader, context.default_window_icon.data(), context.default_window_icon.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_default_icon(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

// Runs however the window ends, be it the close button, AppHandle::exit or the cleanup in
// Builder::run. Clearing the pointers here is what turns later WebviewWindow calls into errors or
// no-ops instead of uses of a dead widget.
void on_window_destroy(GtkWidget*, gpointer data) {
  auto* state = static_cast<AppState*>(data);
  state->window = nullptr;
  state->view = nullptr;
  if (state->services) state->services->set_parent(nullptr);
}

// The order counts: the default icon is set before the window it is meant for is created, and the
// view, the services' parent and the destroy handler are in place before loading and showing
// begin.
void create_main_window(AppState* state) {
  const WindowConfig& wc = state->context.config.window;
  set_default_icon(state->context);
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
  webkit_web_view_load_uri(state->view, page_url(wc.page).c_str());
  gtk_widget_show_all(window);
  gtk_window_present(state->window);
}

// The first activation builds the window and then runs the setup hook, which can therefore already
// find the window through its handle. A failing hook ends the application: exit_status 1 is stored
// before quitting, and Builder::run returns it.
void on_activate(GApplication*, gpointer data) {
  auto* state = static_cast<AppState*>(data);
  AppHandle handle(state);
  if (state->window == nullptr && !state->page_loaded_once) {
    create_main_window(state);
    if (state->options->setup) {
      Status s = state->options->setup(handle);
      if (!s) {
        g_printerr("vellamorth: setup failed: %s\n", s.error().c_str());
        state->exit_status = 1;
        g_application_quit(G_APPLICATION(state->app));
      }
    }
    return;
  }
  // A later activation is a second start handing over to this instance.
  if (state->options->single_instance && state->options->on_second_start) {
    state->options->on_second_start(handle, {}, {});
  }
}

}  // namespace

// ---- WebviewWindow, AppHandle

Status WebviewWindow::show() {
  if (app_->window == nullptr) return make_error("window is closed");
  gtk_widget_show(GTK_WIDGET(app_->window));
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
  // Multiplied as size_t, so that large sizes do not overflow int. A 32 x 32 image must have 32 *
  // 32 * 4 = 4096 bytes.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
    return make_error("icon pixels do not match its size");
  }
  // g_bytes_new copies the pixels and the pixbuf keeps the copy alive, so the image may go as soon
  // as this returns.
  GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height,
                                                image.width * 4);
  g_bytes_unref(bytes);
  if (pixbuf == nullptr) return make_error("cannot build the icon");
  gtk_window_set_icon(app_->window, pixbuf);
  g_object_unref(pixbuf);
  return {};
}

std::pair<int, int> WebviewWindow::inner_size() const {
  if (app_->view == nullptr) return {0, 0};
  GtkAllocation a{};
  gtk_widget_get_allocation(GTK_WIDGET(app_->view), &a);
  return {a.width, a.height};
}

void WebviewWindow::request_inner_size(int width, int height) {
  if (app_->window != nullptr) gtk_window_resize(app_->window, width, height);
}

void WebviewWindow::close() {
  // Closing is only requested; the window still exists on return and goes later, from the main
  // loop.
  if (app_->window != nullptr) gtk_window_close(app_->window);
}

std::string WebviewWindow::url() const { return current_uri(app_->view); }

namespace {
struct EvalCall {
  std::function<void(Result<std::string>)> done;
};
// Takes back the EvalCall that evaluate allocated, so it is freed on every path, and calls done
// once with either the error text or the JSON.
void on_evaluated(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<EvalCall> call(static_cast<EvalCall*>(data));
  GError* err = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &err);
  if (value == nullptr) {
    std::string text = err != nullptr ? err->message : "evaluation failed";
    g_clear_error(&err);
    call->done(make_error(std::move(text)));
    return;
  }
  std::string json = "null";
  // undefined has no JSON form, so a body without a return value is reported as "null".
  if (!jsc_value_is_undefined(value)) {
    gchar* j = jsc_value_to_json(value, 0);
    if (j != nullptr) json = j;
    g_free(j);
  }
  g_object_unref(value);
  call->done(std::move(json));
}
}  // namespace

// Without a view, done is called at once, before this returns; otherwise it is called later from
// the main loop. The length -1 marks the body as NUL-terminated.
void WebviewWindow::evaluate(const std::string& body, std::function<void(Result<std::string>)> done) {
  if (app_->view == nullptr) return done(make_error("window is closed"));
  webkit_web_view_call_async_javascript_function(app_->view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_evaluated, new EvalCall{std::move(done)});
}

std::optional<WebviewWindow> AppHandle::get_webview_window(std::string_view label) const {
  if (app_->window == nullptr || label != app_->context.config.window.label) return std::nullopt;
  return WebviewWindow(app_);
}

// The status is stored first, and exit_requested makes Builder::run return it even when it is 0.
// Destroying the window clears the pointers through on_window_destroy; quitting then ends the
// loop.
void AppHandle::exit(int status) {
  app_->exit_status = status;
  app_->exit_requested = true;
  if (app_->window != nullptr) gtk_widget_destroy(GTK_WIDGET(app_->window));
  g_application_quit(G_APPLICATION(app_->app));
}

// ---- Builder

Builder::Builder() : options_(std::make_unique<Options>()) {}
// Defined here, where Options is complete: the header only declares it, and unique_ptr needs the
// full type to delete it.
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

Builder& Builder::plugin_single_instance(InstanceCallback cb) {
  options_->single_instance = true;
  options_->on_second_start = std::move(cb);
  return *this;
}
Builder& Builder::plugin_dialog() {
  options_->dialog = true;
  return *this;
}
Builder& Builder::plugin_opener() {
  options_->opener = true;
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  options_->setup = std::move(hook);
  return *this;
}
Builder& Builder::invoke_handler(Dispatcher dispatcher) {
  options_->dispatcher = std::move(dispatcher);
  return *this;
}
Builder& Builder::on_page_loaded(PageHook hook) {
  options_->page_loaded = std::move(hook);
  return *this;
}

int Builder::run(Context context) {
  g_main_thread = std::this_thread::get_id();
  AppState state;
  state.context = std::move(context);
  state.options = options_.get();
  state.services = std::make_unique<GtkServices>(options_->dialog, options_->opener);
  state.router = std::make_unique<CommandRouter>(state.context.config.version, options_->dispatcher, state.services.get());

  g_set_prgname("vellamorth");
  g_set_application_name(state.context.config.product_name.c_str());
  const GApplicationFlags flags = options_->single_instance ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE;
  state.app = gtk_application_new(state.context.config.identifier.c_str(), flags);
  g_signal_connect(state.app, "activate", G_CALLBACK(on_activate), &state);

  GError* err = nullptr;
  // Registering comes before the question whether this process is remote, because only
  // registration finds out who owns the identifier on the session bus.
  if (!g_application_register(G_APPLICATION(state.app), nullptr, &err)) {
    g_printerr("vellamorth: cannot start the application: %s\n", err != nullptr ? err->message : "unknown error");
    g_clear_error(&err);
    g_object_unref(state.app);
    return 1;
  }
  int status = 0;
  if (g_application_get_is_remote(G_APPLICATION(state.app))) {
    // A running instance takes over: it shows its window; this start ends without one.
    status = g_application_run(G_APPLICATION(state.app), 0, nullptr);
  } else if (!state.lock.try_acquire(local_data_folder())) {
    // Another instance runs against the same data folder, but could not be reached over the
    // session bus: leave it alone, as a hand-over would.
    status = 0;
  } else {
    status = g_application_run(G_APPLICATION(state.app), 0, nullptr);
    // The loop's own status stands unless the program chose one through AppHandle::exit or a
    // failed setup.
    if (state.exit_requested || state.exit_status != 0) status = state.exit_status;
  }
  // A loop ended by a failed setup can leave the window alive. It is destroyed while state still
  // exists, since on_window_destroy writes to it.
  if (state.window != nullptr) gtk_widget_destroy(GTK_WIDGET(state.window));
  g_object_unref(state.app);
  return status;
}

}  // namespace vellamorth::shell
