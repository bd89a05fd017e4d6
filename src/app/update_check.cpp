/*
 * Fetches a JSON manifest over HTTP and turns it into an offer when its version is newer than the
 * running one. check_for_update puts the state of one request in a heap-allocated Check and sends
 * it to start on the main context. From there on_sent, read_more and on_read carry the same
 * pointer from step to step, each callback either starting the next asynchronous operation or
 * calling finish. finish deletes the Check, so a callback must return right after calling it.
 */
#include "app/update_check.hpp"

#include <libsoup/soup.h>

#include <charconv>
#include <memory>
#include <utility>

#include "core/json.hpp"
#include "platform/glib_ptr.hpp"

namespace vellamorth::app {
namespace {

// The members of the manifest that are read; every other member is skipped.
struct ManifestPlatform {
  std::string url;
};
struct ManifestPlatforms {
  ManifestPlatform linux_x86_64;
};
struct UpdateManifest {
  // Optional, so that a manifest without a version can be told apart. The url needs no such
  // wrapper, because an empty one already means no offer.
  std::optional<std::string> version;
  ManifestPlatforms platforms;
};

}  // namespace
}  // namespace vellamorth::app

namespace vellamorth::json {

// These specialisations have to stand before read_manifest, whose from_text<UpdateManifest> needs
// them: one declared after its first use would make the program ill-formed.
template <>
struct Record<app::ManifestPlatform> {
  static constexpr std::string_view name = "ManifestPlatform";
  static constexpr bool objects_only = true;
  static constexpr auto fields = std::make_tuple(field("url", &app::ManifestPlatform::url));
};
template <>
struct Record<app::ManifestPlatforms> {
  static constexpr std::string_view name = "ManifestPlatforms";
  static constexpr bool objects_only = true;
  // The JSON key has a hyphen, which no C++ identifier can hold, so key and member differ here.
  static constexpr auto fields = std::make_tuple(field("linux-x86_64", &app::ManifestPlatforms::linux_x86_64));
};
template <>
struct Record<app::UpdateManifest> {
  static constexpr std::string_view name = "UpdateManifest";
  static constexpr bool objects_only = true;
  static constexpr auto fields = std::make_tuple(field("version", &app::UpdateManifest::version),
                                                 field("platforms", &app::UpdateManifest::platforms));
};

}  // namespace vellamorth::json

namespace vellamorth::app {
namespace {

using platform::adopt;
using platform::FreeWith;
using platform::GBytesPtr;
using platform::GErrorSlot;
using platform::GObjectPtr;
using platform::GSourcePtr;

// The whole piece must be a number: "+7" gives 7, while "3-beta" stops at the hyphen and gives 0,
// as does 4294967296, which does not fit 32 bits. The plus sign is cut off first because
// from_chars accepts none.
std::uint32_t read_piece(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size()) return 0;
  return value;
}

// One check, from the request to the call of `done`. Lives on the main context; owns itself and
// is deleted by finish().
struct Check {
  std::string url;
  std::string current_version;
  UpdateLimits limits;
  UpdateDone done;

  GObjectPtr<SoupSession> session;
  GObjectPtr<SoupMessage> message;
  // Made together with the Check, so finish can cancel it even when start gives up before there is
  // a session.
  GObjectPtr<GCancellable> cancellable = adopt(g_cancellable_new());
  GObjectPtr<GInputStream> body_stream;
  GSourcePtr deadline;
  std::string body;
};

// The most that one read asks for. As on_read checks the limit after appending, the body can pass
// max_body by at most this much: 1,048,576 + 65,536 bytes with the default limit.
constexpr gsize kReadChunk = gsize{64} * 1024;

void finish(Check* c, std::optional<UpdateOffer> offer) {
  // Dropping our reference alone would not do: the context holds its own, and the timer would
  // later fire with a pointer to a deleted Check.
  if (c->deadline != nullptr) g_source_destroy(c->deadline.get());
  c->deadline.reset();
  // Nothing of the request may go on (or block) once it is given up: cancel it and drop the
  // session's connections before the body stream is let go.
  g_cancellable_cancel(c->cancellable.get());
  if (c->session != nullptr) soup_session_abort(c->session.get());
  c->body_stream.reset();
  c->message.reset();
  c->session.reset();
  c->cancellable.reset();
  // The callback is moved out and the Check deleted first, so nothing of this request is left by
  // the time `done` runs.
  UpdateDone done = std::move(c->done);
  delete c;
  done(std::move(offer));
}

void read_more(Check* c);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* c = static_cast<Check*>(data);
  GErrorSlot error;
  const GBytesPtr bytes(g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, error.out()));
  if (bytes == nullptr) {
    finish(c, std::nullopt);
    return;
  }
  gsize size = 0;
  const auto* data_bytes = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  // An empty read marks the end of the stream; only then is the body complete enough to parse.
  if (size == 0) {
    auto offer = read_manifest(c->body, c->current_version);
    finish(c, std::move(offer));
    return;
  }
  c->body.append(data_bytes, size);
  if (c->body.size() > c->limits.max_body) {
    finish(c, std::nullopt);
    return;
  }
  read_more(c);
}

void read_more(Check* c) {
  g_input_stream_read_bytes_async(c->body_stream.get(), kReadChunk, G_PRIORITY_DEFAULT, c->cancellable.get(), on_read,
                                  c);
}

void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
  auto* c = static_cast<Check*>(data);
  GErrorSlot error;
  c->body_stream = adopt(soup_session_send_finish(SOUP_SESSION(source), result, error.out()));
  if (c->body_stream == nullptr) {
    finish(c, std::nullopt);
    return;
  }
  // An HTTP error such as 404 still counts as a successful send with a readable body, so the
  // status needs a test of its own.
  const guint status = soup_message_get_status(c->message.get());
  if (status < 200 || status > 299) {
    finish(c, std::nullopt);
    return;
  }
  read_more(c);
}

// Must not call finish itself: the pending operation still holds the pointer, and its callback
// would then use a deleted Check. Cancelling makes that operation fail, and its callback calls
// finish.
gboolean on_deadline(gpointer data) {
  auto* c = static_cast<Check*>(data);
  c->deadline.reset();
  g_cancellable_cancel(c->cancellable.get());  // the pending read or send ends, and with it the check
  return G_SOURCE_REMOVE;
}

// An absolute http or https address with a host; anything else is no address to check.
GObjectPtr<SoupMessage> request_for(const std::string& url) {
  const std::unique_ptr<GUri, FreeWith<g_uri_unref>> uri(
      g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr));
  if (uri == nullptr) return nullptr;
  const char* scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  if (scheme != nullptr && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
      host != nullptr && *host != '\0') {
    return adopt(soup_message_new_from_uri(SOUP_METHOD_GET, uri.get()));
  }
  return nullptr;
}

// Returns G_SOURCE_REMOVE on both paths, so that it runs once; a second run could meet a deleted
// Check.
gboolean start(gpointer data) {
  auto* c = static_cast<Check*>(data);
  c->message = request_for(c->url);
  if (c->message == nullptr) {
    finish(c, std::nullopt);
    return G_SOURCE_REMOVE;
  }
  // This timeout, in whole seconds, starts afresh with each wait on the network, so a server
  // sending a few bytes at a time would never reach it. The deadline below, in milliseconds,
  // bounds the whole request.
  c->session =
      adopt(soup_session_new_with_options("timeout", static_cast<guint>(c->limits.io_timeout.count()), nullptr));

  // The deadline goes on the context that libsoup also delivers its callbacks to, so on_deadline
  // and the other callbacks run one after another and the Check needs no lock.
  const std::unique_ptr<GMainContext, FreeWith<g_main_context_unref>> context(g_main_context_ref_thread_default());
  c->deadline.reset(g_timeout_source_new(static_cast<guint>(c->limits.total.count())));
  g_source_set_callback(c->deadline.get(), on_deadline, c, nullptr);
  g_source_attach(c->deadline.get(), context.get());

  soup_session_send_async(c->session.get(), c->message.get(), G_PRIORITY_DEFAULT, c->cancellable.get(), on_sent, c);
  return G_SOURCE_REMOVE;
}

}  // namespace

VersionTriple parse_version(std::string_view text) {
  std::array<std::uint32_t, 3> parts{};
  for (std::uint32_t& part : parts) {
    const std::size_t dot = text.find('.');
    part = read_piece(text.substr(0, dot));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return VersionTriple{parts[0], parts[1], parts[2]};
}

std::optional<UpdateOffer> read_manifest(std::string_view body, std::string_view current_version) {
  auto manifest = json::from_text<UpdateManifest>(body);
  if (!manifest || !manifest->version) return std::nullopt;
  // Numbers are compared, not text, so 1.10.0 is newer than 1.9.0. An equal version yields no
  // offer.
  if (!(parse_version(*manifest->version) > parse_version(current_version))) return std::nullopt;
  std::string& url = manifest->platforms.linux_x86_64.url;
  if (url.empty()) return std::nullopt;
  return UpdateOffer{std::move(*manifest->version), std::move(url)};
}

// When the caller's thread already owns the main context, start runs inside this call, so for an
// address that request_for refuses `done` has run before this function returns.
void check_for_update(std::string url, std::string current_version, UpdateDone done, UpdateLimits limits) {
  auto* c = new Check;
  c->url = std::move(url);
  c->current_version = std::move(current_version);
  c->limits = limits;
  c->done = std::move(done);
  // The session and its sources belong to the main context; everything of the check runs there.
  g_main_context_invoke(nullptr, start, c);
}

}  // namespace vellamorth::app
