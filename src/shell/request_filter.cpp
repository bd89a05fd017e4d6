// WebKit's own request filter for the window's web view: whatever a script in the page tries, and
// whatever the document's own policy says, nothing is loaded from anywhere but the page's scheme
// and the asset scheme.
#include <fmt/format.h>

#include <string>

#include "shell/scopes.hpp"
#include "shell/shell_parts.hpp"

namespace vellamorth::shell {

using platform::adopt;
using platform::FreeWith;
using platform::GBytesPtr;
using platform::GErrorSlot;

namespace {

// Content-blocker rules: block every load, then let the two schemes (and inline data:) through.
std::string own_schemes_only_rules() {
  return fmt::format(R"([{{"trigger":{{"url-filter":".*"}},"action":{{"type":"block"}}}},)"
                     R"({{"trigger":{{"url-filter":"^{}:"}},"action":{{"type":"ignore-previous-rules"}}}},)"
                     R"({{"trigger":{{"url-filter":"^{}:"}},"action":{{"type":"ignore-previous-rules"}}}},)"
                     R"({{"trigger":{{"url-filter":"^data:"}},"action":{{"type":"ignore-previous-rules"}}}}])",
                     kPageScheme, kAssetScheme);
}

void on_filter_ready(GObject* source, GAsyncResult* result, gpointer data) {
  auto* state = static_cast<AppState*>(data);
  const auto store = adopt(WEBKIT_USER_CONTENT_FILTER_STORE(source));  // the reference taken at the start
  GErrorSlot err;
  const std::unique_ptr<WebKitUserContentFilter, FreeWith<webkit_user_content_filter_unref>> filter(
      webkit_user_content_filter_store_save_finish(store.get(), result, err.out()));
  if (!filter) {
    // The document's own policy still holds; the page is not kept from the user for this.
    g_printerr("vellamorth: cannot install the request filter: %s\n", err.text("unknown error").c_str());
  }
  if (state->view == nullptr) return;  // the window was closed meanwhile
  if (filter)
    webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(state->view), filter.get());
  webkit_web_view_load_uri(state->view, page_url(state->context.config.window.page).c_str());
}

}  // namespace

void load_page_sealed(AppState* state) {
  // Compiled rules are kept with the web view's cache, never in the local data folder.
  const std::string folder = (webview_cache_folder() / "filters").string();
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder.c_str());
  const std::string rules = own_schemes_only_rules();
  const GBytesPtr source(g_bytes_new(rules.data(), rules.size()));
  webkit_user_content_filter_store_save(store, "own-schemes-only", source.get(), nullptr, on_filter_ready, state);
}

}  // namespace vellamorth::shell
