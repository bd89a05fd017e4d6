// The automation switch of the end-to-end test executable (see automation.hpp).
#include "shell/automation.hpp"

#include <gtk/gtk.h>

#include <array>
#include <charconv>
#include <string>
#include <string_view>

namespace vellamorth::shell {

namespace {

struct SessionAnswer {
  WebKitWebView* view = nullptr;  // cleared by GObject when the view is finalized
  std::string name;
  std::array<guint64, 3> version{};
};

// "major.minor.patch"; a piece that does not read counts 0.
std::array<guint64, 3> version_numbers(std::string_view text) {
  std::array<guint64, 3> out{};
  for (auto& n : out) {
    const auto dot = text.find('.');
    const std::string_view piece = text.substr(0, dot);
    if (std::from_chars(piece.data(), piece.data() + piece.size(), n).ec != std::errc{}) n = 0;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return out;
}

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<SessionAnswer*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* a = static_cast<SessionAnswer*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, a->name.c_str());
  webkit_application_info_set_version(info, a->version[0], a->version[1], a->version[2]);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), a);
}

// The session closes its browsing context when it ends: close the window around it.
void on_view_close(WebKitWebView* view, gpointer) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (GTK_IS_WINDOW(top)) gtk_window_close(GTK_WINDOW(top));
}

}  // namespace

void allow_automation(WebKitWebContext* context, WebKitWebView* view, const PackageInfo& package) {
  auto* a = new SessionAnswer{view, package.name, version_numbers(package.version)};
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&a->view));
  webkit_web_context_set_automation_allowed(context, TRUE);
  // The context outlives every session; it owns the answer's data.
  g_signal_connect_data(
      context, "automation-started", G_CALLBACK(on_automation_started), a,
      [](gpointer data, GClosure*) {
        auto* a = static_cast<SessionAnswer*>(data);
        if (a->view != nullptr) g_object_remove_weak_pointer(G_OBJECT(a->view), reinterpret_cast<gpointer*>(&a->view));
        delete a;
      },
      G_CONNECT_DEFAULT);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);
}

}  // namespace vellamorth::shell
