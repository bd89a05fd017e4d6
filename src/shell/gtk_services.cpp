#include "shell/gtk_services.hpp"

#include <gio/gio.h>

#include <memory>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace vellamorth::shell {

namespace {

// A glob that matches an extension in any letter case ("png" gives "*.[pP][nN][gG]"), since
// GTK's file-name patterns compare case-sensitively.
std::string any_case_pattern(const std::string& ext) {
  std::string out = "*.";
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

std::string error_text(GError* err) {
  std::string text = err != nullptr && err->message != nullptr ? err->message : "unknown error";
  if (err != nullptr) g_error_free(err);
  return text;
}

struct DialogCall {
  GtkFileChooserNative* native;
  bool multiple;
  app::ReplyFn reply;
};

void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogCall> call(static_cast<DialogCall*>(data));
  nlohmann::json result = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    nlohmann::json list = nlohmann::json::array();
    for (GSList* l = files; l != nullptr; l = l->next) {
      list.push_back(static_cast<const char*>(l->data));
    }
    g_slist_free_full(files, g_free);
    if (call->multiple) {
      result = std::move(list);
    } else if (!list.empty()) {
      result = list.front();
    }
  }
  g_object_unref(call->native);
  call->reply(app::Reply::value(result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
}

struct LaunchCall {
  std::function<void(std::optional<std::string>)> done;
};

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<LaunchCall> call(static_cast<LaunchCall*>(data));
  GError* err = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &err)) {
    call->done(std::nullopt);
  } else {
    call->done(error_text(err));
  }
}

struct RevealCall {
  std::filesystem::path first;
  app::ReplyFn reply;
};

void on_show_items(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RevealCall> call(static_cast<RevealCall*>(data));
  GError* err = nullptr;
  GVariant* ret = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &err);
  if (ret != nullptr) {
    g_variant_unref(ret);
    call->reply(app::Reply::null());
    return;
  }
  g_clear_error(&err);
  // No file manager answers on the bus: open the folder that holds the file instead.
  gchar* uri = g_filename_to_uri(call->first.parent_path().c_str(), nullptr, nullptr);
  std::string folder_uri = uri != nullptr ? uri : "";
  g_free(uri);
  app::ReplyFn reply = std::move(call->reply);
  launch_default_for_uri(folder_uri, [reply](std::optional<std::string> error) {
    reply(error ? app::Reply::error(*error) : app::Reply::null());
  });
}

}  // namespace

void launch_default_for_uri(const std::string& uri, std::function<void(std::optional<std::string>)> done) {
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, on_launched,
                                          new LaunchCall{std::move(done)});
}

void GtkServices::dialog_open(const DialogOptions& options, app::ReplyFn reply) {
  if (!dialog_) return reply(app::Reply::error("Command plugin:dialog|open not found"));
  const GtkFileChooserAction action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* title = options.title ? options.title->c_str() : (options.directory ? "Choose a folder" : "Open");
  GtkFileChooserNative* native = gtk_file_chooser_native_new(title, parent_, action, "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  for (const DialogFilter& f : options.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& ext : f.extensions) {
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
  if (!opener_) return reply(app::Reply::error("Command plugin:opener|open_url not found"));
  launch_default_for_uri(url, [reply](std::optional<std::string> error) {
    reply(error ? app::Reply::error(*error) : app::Reply::null());
  });
}

void GtkServices::open_path(const std::filesystem::path& path, app::ReplyFn reply) {
  if (!opener_) return reply(app::Reply::error("Command plugin:opener|open_path not found"));
  GError* err = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &err);
  if (uri == nullptr) return reply(app::Reply::error(error_text(err)));
  std::string u = uri;
  g_free(uri);
  launch_default_for_uri(u, [reply](std::optional<std::string> error) {
    reply(error ? app::Reply::error(*error) : app::Reply::null());
  });
}

void GtkServices::reveal_items(const std::vector<std::filesystem::path>& paths, app::ReplyFn reply) {
  if (!opener_) return reply(app::Reply::error("Command plugin:opener|reveal_item_in_dir not found"));
  if (paths.empty()) return reply(app::Reply::null());
  GError* err = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& p : paths) {
    gchar* uri = g_filename_to_uri(p.c_str(), nullptr, nullptr);
    if (uri != nullptr) g_variant_builder_add(&uris, "s", uri);
    g_free(uri);
  }
  auto* call = new RevealCall{paths.front(), std::move(reply)};
  if (bus == nullptr) {
    g_clear_error(&err);
    g_variant_builder_clear(&uris);
    // Without a session bus, fall straight back to opening the folder.
    app::ReplyFn r = std::move(call->reply);
    gchar* uri = g_filename_to_uri(call->first.parent_path().c_str(), nullptr, nullptr);
    std::string folder_uri = uri != nullptr ? uri : "";
    g_free(uri);
    delete call;
    launch_default_for_uri(folder_uri, [r](std::optional<std::string> error) {
      r(error ? app::Reply::error(*error) : app::Reply::null());
    });
    return;
  }
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_show_items, call);
  g_object_unref(bus);
}

}  // namespace vellamorth::shell
