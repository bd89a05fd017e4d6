// The builder of the shell and the running application: GtkApplication (one instance per
// session, and per data folder), the setup hook and the hand-over of a second start, or the
// message of one that cannot hand over.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/opener.hpp"
#include "app/program.hpp"
#include "core/instance_lock.hpp"
#include "core/utf8.hpp"
#include "retainer/folders.hpp"
#include "shell/scopes.hpp"
#include "shell/shell_parts.hpp"

namespace vellamorth::shell {

using platform::adopt;
using platform::GErrorSlot;

namespace {

constexpr const char* kDataFolderInUse = "Vellamorth is already running with this data folder in another process.";

// One line on standard error and, where there is a display, a message dialog that waits to be
// closed: a start from the desktop has no terminal to show the line.
void report_data_folder_in_use(const std::string& title, const std::filesystem::path& folder) {
  const std::string folder_text = core::to_utf8_lossy(folder.native());
  g_printerr("vellamorth: %s Data folder: %s\n", kDataFolderInUse, folder_text.c_str());
  if (gdk_display_get_default() == nullptr) return;
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", kDataFolderInUse);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "Data folder: %s", folder_text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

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

// ---- AppHandle

std::optional<WebviewWindow> AppHandle::get_webview_window(std::string_view label) const {
  if (app_->window == nullptr || label != app_->context.config.window.label) return std::nullopt;
  return WebviewWindow(app_);
}

void AppHandle::exit(int status) {
  app_->exit_status = status;
  app_->exit_requested = true;
  if (app_->window != nullptr) gtk_widget_destroy(GTK_WIDGET(app_->window));
  g_application_quit(G_APPLICATION(app_->app));
}

// ---- Builder

Builder::Builder() : options_(std::make_unique<Options>()) {}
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
Builder& Builder::allow_automation() {
  options_->automation = true;
  return *this;
}

int Builder::run(Context context) {
  set_main_thread();
  AppState state;
  state.context = std::move(context);
  state.options = options_.get();
  state.services = std::make_unique<GtkServices>(options_->dialog, options_->opener);
  state.router =
      std::make_unique<CommandRouter>(state.context.config.version, options_->dispatcher, state.services.get());
  // Commands open exported files through the same opener service as the page's open_path, for as
  // long as the services exist.
  struct OpenerInstalled {
    explicit OpenerInstalled(GtkServices* services) {
      app::set_system_opener([services](const std::filesystem::path& path, app::ReplyFn reply) {
        run_on_main(
            [services, path, reply = std::move(reply)]() mutable { services->open_path(path, std::move(reply)); });
      });
    }
    ~OpenerInstalled() { app::set_system_opener(nullptr); }
    OpenerInstalled(const OpenerInstalled&) = delete;
    OpenerInstalled& operator=(const OpenerInstalled&) = delete;
  };
  std::optional<OpenerInstalled> opener;
  if (options_->opener) opener.emplace(state.services.get());

  g_set_prgname("vellamorth");
  g_set_application_name(state.context.config.product_name.c_str());
  const GApplicationFlags flags = options_->single_instance ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE;
  const auto app = adopt(gtk_application_new(state.context.config.identifier.c_str(), flags));
  state.app = app.get();
  g_signal_connect(state.app, "activate", G_CALLBACK(on_activate), &state);

  GErrorSlot err;
  if (!g_application_register(G_APPLICATION(state.app), nullptr, err.out())) {
    g_printerr("vellamorth: cannot start the application: %s\n", err.text("unknown error").c_str());
    return 1;
  }
  int status = 0;
  if (g_application_get_is_remote(G_APPLICATION(state.app))) {
    // A running instance takes over: it shows its window; this start ends without one.
    status = g_application_run(G_APPLICATION(state.app), 0, nullptr);
  } else if (!app::lock_data_dir(state.lock, retainer::data_dir())) {
    // Another process works on the same data folder but cannot be reached over the session bus
    // (vellamorth-invoke, an instance without a bus, a stuck one): leave it alone, and say why
    // nothing opens.
    report_data_folder_in_use(state.context.config.product_name, retainer::data_dir());
    status = 1;
  } else {
    status = g_application_run(G_APPLICATION(state.app), 0, nullptr);
    if (state.exit_requested || state.exit_status != 0) status = state.exit_status;
  }
  if (state.window != nullptr) gtk_widget_destroy(GTK_WIDGET(state.window));
  return status;
}

}  // namespace vellamorth::shell
