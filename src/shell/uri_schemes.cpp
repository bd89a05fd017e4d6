// The two URI schemes of the web view: "vellamorth" serves the embedded page, "asset" serves
// the image files of the local data folder to our own page only.
#include <fcntl.h>
#include <fmt/format.h>
#include <gio/gunixinputstream.h>
#include <sys/stat.h>
#include <unistd.h>

#include "retainer/folders.hpp"
#include "shell/scopes.hpp"
#include "shell/shell_parts.hpp"

namespace vellamorth::shell {

using platform::adopt;
using platform::FreeWith;
using platform::GBytesPtr;
using platform::GObjectPtr;

namespace {

void finish_with_stream(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length,
                        const std::string& content_type, bool local_file) {
  const GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream, length));
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (local_file) {
    // A local file is only ever shown as an image: it never runs script, even when opened as a
    // document, and its type is not guessed from its content.
    soup_message_headers_append(headers, "Content-Security-Policy", "sandbox; default-src 'none'");
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", kPageOrigin);
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void refuse(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& text) {
  const std::unique_ptr<GError, FreeWith<g_error_free>> err(g_error_new_literal(G_IO_ERROR, code, text.c_str()));
  webkit_uri_scheme_request_finish_error(request, err.get());
}

bool request_from_own_page(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  return view != nullptr && is_own_page_uri(current_uri(view));
}

void on_page_scheme(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<AppState*>(data);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_own_page_uri(uri)) return refuse(request, G_IO_ERROR_NOT_FOUND, "Not found");
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto file = state->context.assets.serve(path != nullptr && *path != '\0' ? path : "/");
  if (!file) return refuse(request, G_IO_ERROR_NOT_FOUND, file.error());
  auto* bytes = new std::vector<std::uint8_t>(std::move(file->bytes));
  const GBytesPtr gbytes(g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, bytes));
  const auto stream = adopt(g_memory_input_stream_new_from_bytes(gbytes.get()));
  finish_with_stream(request, stream.get(), static_cast<gint64>(g_bytes_get_size(gbytes.get())), file->content_type,
                     false);
}

void on_asset_scheme(WebKitURISchemeRequest* request, gpointer) {
  if (!request_from_own_page(request)) return refuse(request, G_IO_ERROR_PERMISSION_DENIED, "Not allowed");
  if (!asset_host_allowed(webkit_uri_scheme_request_get_uri(request))) {
    return refuse(request, G_IO_ERROR_NOT_FOUND, "Not found");
  }
  const char* raw = webkit_uri_scheme_request_get_path(request);
  auto wanted = asset_request_path(raw != nullptr ? raw : "");
  if (!wanted) return refuse(request, G_IO_ERROR_INVALID_ARGUMENT, wanted.error());
  const auto folder = retainer::data_dir();
  auto resolved = resolve_in_folder(*wanted, folder);
  if (!resolved) return refuse(request, G_IO_ERROR_PERMISSION_DENIED, resolved.error());
  // Open what was checked, then check again what was opened: a link swapped in between the
  // two steps cannot lead outside the folder.
  const int fd = ::open(resolved->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return refuse(request, G_IO_ERROR_NOT_FOUND, "Not found");
  // The stream owns the descriptor from here on and closes it.
  const auto stream = adopt(g_unix_input_stream_new(fd, TRUE));
  struct stat st {};
  auto opened = resolve_in_folder(fmt::format("/proc/self/fd/{}", fd), folder);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !opened) {
    return refuse(request, G_IO_ERROR_PERMISSION_DENIED, "Not allowed");
  }
  // Only images: the data file, backups and anything else in the folder stay out of the page.
  std::string head(kImageHeadBytes, '\0');
  const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  auto type = asset_image_type(resolved->string(), head);
  if (!type) return refuse(request, G_IO_ERROR_PERMISSION_DENIED, type.error());
  finish_with_stream(request, stream.get(), static_cast<gint64>(st.st_size), *type, true);
}

}  // namespace

void register_uri_schemes(WebKitWebContext* web_context, AppState* state) {
  webkit_web_context_register_uri_scheme(web_context, kPageScheme, on_page_scheme, state, nullptr);
  webkit_web_context_register_uri_scheme(web_context, kAssetScheme, on_asset_scheme, state, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  for (const char* scheme : {kPageScheme, kAssetScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
}

}  // namespace vellamorth::shell
