/*
 * Carries out the dialog and opener requests through asynchronous GTK and GIO calls. Each method
 * starts an operation and returns; the reply travels in a small heap record passed as the
 * callback's user data, and the callback takes ownership of that record, answers and frees it.
 * URLs, files and the folder fallback of reveal_items all end in launch_default_for_uri. A service
 * that is switched off answers as if its command did not exist.
 */
#include "shell/gtk_services.hpp"

#include <fmt/format.h>
#include <gio/gio.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/error_texts.hpp"
#include "platform/glib_ptr.hpp"

namespace vellamorth::shell {

using platform::adopt;
using platform::GCharPtr;
using platform::GErrorSlot;
using platform::GObjectPtr;
using platform::GVariantPtr;

namespace {

// A glob that matches an extension in any letter case ("png" gives "*.[pP][nN][gG]"), since
// GTK's file-name patterns compare case-sensitively.
std::string any_case_pattern(const std::string& ext) {
  std::string out = "*.";
  // Works byte by byte: "7z" gives "*.7[zZ]". Only ASCII letters get a bracket pair, so the bytes
  // of other UTF-8 letters pass unchanged and still match by exact case. Glob characters are
  // escaped to match literally.
  for (unsigned char c : ext) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      out += '[';
      out += static_cast<char>(g_ascii_tolower(static_cast<char>(c)));
      out += static_cast<char>(g_ascii_toupper(static_cast<char>(c)));
      out += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Lives from dialog_open until the response handler. native is the reference returned by
// gtk_file_chooser_native_new, which the handler must release.
struct DialogCall {
  GtkFileChooserNative* native;
  bool multiple;
  app::ReplyFn reply;
};

void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogCall> call(static_cast<DialogCall*>(data));
  // Stays null on cancel, and also when a single choice is accepted but yields no file name.
  nlohmann::json result = nullptr;
  // The dialog is released once the reply is made.
  const GObjectPtr<GtkFileChooserNative> native(call->native);
  if (response == GTK_RESPONSE_ACCEPT) {
    // Both the list cells and the strings in them belong to the caller, so a plain list free would
    // leak the names.
    const auto free_names = [](GSList* l) { g_slist_free_full(l, g_free); };
    const std::unique_ptr<GSList, decltype(free_names)> files(gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog)),
                                                              free_names);
    nlohmann::json list = nlohmann::json::array();
    for (GSList* l = files.get(); l != nullptr; l = l->next) {
      list.push_back(static_cast<const char*>(l->data));
    }
    if (call->multiple) {
      result = std::move(list);
    } else if (!list.empty()) {
      result = list.front();
    }
  }
  // File names on Linux need not be valid UTF-8, and a strict dump would throw on such bytes; the
  // replace handler puts U+FFFD in their place.
  call->reply(app::Reply::value(result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
}

struct LaunchCall {
  std::function<void(std::optional<std::string>)> done;
};

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  // Taking ownership first frees the record on both paths, after done has run.
  const std::unique_ptr<LaunchCall> call(static_cast<LaunchCall*>(data));
  GErrorSlot err;
  if (g_app_info_launch_default_for_uri_finish(result, err.out())) {
    call->done(std::nullopt);
  } else {
    call->done(err.text("unknown error"));
  }
}

// Opens `uri` with the desktop's default program and replies null, or the launch's error text.
void launch_then_reply(const std::string& uri, app::ReplyFn reply) {
  launch_default_for_uri(uri, [reply = std::move(reply)](std::optional<std::string> error) {
    reply(error ? app::Reply::error(*error) : app::Reply::null());
  });
}

// Shows the folder that holds `file`, for when no file manager can point at the file itself.
void open_containing_folder(const std::filesystem::path& file, app::ReplyFn reply) {
  const GCharPtr uri(g_filename_to_uri(file.parent_path().c_str(), nullptr, nullptr));
  launch_then_reply(uri != nullptr ? uri.get() : "", std::move(reply));
}

// Keeps the first path so that the folder fallback is still possible after reveal_items has
// returned.
struct RevealCall {
  std::filesystem::path first;
  app::ReplyFn reply;
};

void on_show_items(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<RevealCall> call(static_cast<RevealCall*>(data));
  GErrorSlot err;
  const GVariantPtr ret(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, err.out()));
  if (ret != nullptr) return call->reply(app::Reply::null());
  // No file manager answers on the bus: open the folder that holds the file instead.
  open_containing_folder(call->first, std::move(call->reply));
}

}  // namespace

// Returns at once. done runs later from on_launched, so it must own whatever it captures.
void launch_default_for_uri(const std::string& uri, std::function<void(std::optional<std::string>)> done) {
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, on_launched, new LaunchCall{std::move(done)});
}

void GtkServices::dialog_open(const DialogOptions& options, app::ReplyFn reply) {
  if (!dialog_) return reply(app::Reply::error(app::command_not_found(plugin_command::kDialogOpen)));
  const GtkFileChooserAction action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* title = options.title ? options.title->c_str() : (options.directory ? "Choose a folder" : "Open");
  GtkFileChooserNative* native = gtk_file_chooser_native_new(title, parent_, action, "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple);
  // Limits the choice to local files, since the response handler reads file names and not URIs.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  for (const DialogFilter& f : options.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& ext : f.extensions) {
      // A lone "*" must bypass any_case_pattern, which would escape it to "*.\*" and so match only
      // names ending in a literal star.
      if (ext == "*") {
        gtk_file_filter_add_pattern(filter, "*");
      } else {
        gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  if (options.default_path && !options.default_path->empty()) {
    const std::filesystem::path p(*options.default_path);
    // A folder request, or a path that is an existing folder, sets where the dialog starts.
    // Otherwise the path is taken as a file to preselect: /tmp/a.png opens /tmp with a.png
    // selected.
    if (options.directory || std::filesystem::is_directory(p)) {
      gtk_file_chooser_set_current_folder(chooser, p.c_str());
    } else {
      gtk_file_chooser_set_filename(chooser, p.c_str());
    }
  }
  // Shown without a nested main loop: the reply goes out from the response signal.
  auto* call = new DialogCall{native, options.multiple, std::move(reply)};
  g_signal_connect(native, "response", G_CALLBACK(on_dialog_response), call);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void GtkServices::open_url(const std::string& url, app::ReplyFn reply) {
  if (!opener_) return reply(app::Reply::error(app::command_not_found(plugin_command::kOpenUrl)));
  launch_then_reply(url, std::move(reply));
}

void GtkServices::open_path(const std::filesystem::path& path, app::ReplyFn reply) {
  if (!opener_) return reply(app::Reply::error(app::command_not_found(plugin_command::kOpenPath)));
  GErrorSlot err;
  const GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, err.out()));
  // The conversion fails for a relative path, for example, and its error text becomes the reply.
  if (uri == nullptr) return reply(app::Reply::error(err.text("unknown error")));
  launch_then_reply(uri.get(), std::move(reply));
}

void GtkServices::reveal_items(const std::vector<std::filesystem::path>& paths, app::ReplyFn reply) {
  if (!opener_) return reply(app::Reply::error(app::command_not_found(plugin_command::kRevealItemInDir)));
  // Answered here because the fallbacks below use paths.front(), which needs at least one path.
  if (paths.empty()) return reply(app::Reply::null());
  GErrorSlot err;
  const auto bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, err.out()));
  // Without a session bus, fall straight back to opening the folder.
  if (bus == nullptr) return open_containing_folder(paths.front(), std::move(reply));
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& p : paths) {
    const GCharPtr uri(g_filename_to_uri(p.c_str(), nullptr, nullptr));
    // A path that cannot become a URI is left out, and the others are still shown.
    if (uri != nullptr) g_variant_builder_add(&uris, "s", uri.get());
  }
  // The argument tuple is an array of URIs and a startup id, left empty; g_variant_new consumes
  // the builder. After 5000 ms without an answer the call fails, and on_show_items opens the first
  // path's folder.
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_show_items,
                         new RevealCall{paths.front(), std::move(reply)});
}

}  // namespace vellamorth::shell
