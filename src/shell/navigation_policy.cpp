// What the web view may do beyond showing our page: no navigation to any other origin, no new
// windows, no dropped files; some link clicks open in the desktop's default program instead.
#include <cstring>

#include "shell/scopes.hpp"
#include "shell/shell_parts.hpp"

namespace vellamorth::shell {

using platform::GCharPtr;

namespace {

// Link clicks that leave the page for the desktop: a primary-button click (without Alt or
// Meta) on a link with target "_blank", or on any link with Ctrl or Shift held, whose URL is
// http, https, mailto or tel.
bool opens_externally(WebKitNavigationAction* action, bool new_window, const std::string& uri) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return false;
  if (webkit_navigation_action_get_mouse_button(action) != 1) return false;
  const guint mods = webkit_navigation_action_get_modifiers(action);
  if ((mods & (GDK_MOD1_MASK | GDK_META_MASK)) != 0) return false;
  if (!new_window && (mods & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) == 0) return false;
  return url_in_open_scope(uri);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* req = webkit_navigation_action_get_request(action);
  const std::string uri = req != nullptr && webkit_uri_request_get_uri(req) ? webkit_uri_request_get_uri(req) : "";
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  if (opens_externally(action, new_window, uri)) {
    launch_default_for_uri(uri, [](const std::optional<std::string>&) {});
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
    const GCharPtr name(gdk_atom_name(GDK_POINTER_TO_ATOM(t->data)));
    if (name != nullptr && std::strcmp(name.get(), "text/uri-list") == 0) return true;
  }
  return false;
}

// A file dropped on the window does nothing: the page has no drop targets, and the web view
// must not open the file.
gboolean on_drag_motion(GtkWidget*, GdkDragContext* ctx, gint, gint, guint time, gpointer) {
  if (!carries_files(ctx)) return FALSE;
  gdk_drag_status(ctx, static_cast<GdkDragAction>(0), time);
  return TRUE;
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext* ctx, gint, gint, guint time, gpointer) {
  if (!carries_files(ctx)) return FALSE;
  gtk_drag_finish(ctx, FALSE, FALSE, time);
  return TRUE;
}

}  // namespace

void connect_navigation_policy(WebKitWebView* view, AppState* state) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state);
  g_signal_connect(view, "create", G_CALLBACK(on_create), state);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), state);
}

}  // namespace vellamorth::shell
