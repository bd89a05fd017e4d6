// The script-message bridge: one request of the page in, one reply out, on the main thread.
#include <fmt/format.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "shell/shell_parts.hpp"

namespace vellamorth::shell {

using platform::FreeWith;
using platform::GCharPtr;
using platform::GObjectPtr;
using platform::GSourcePtr;

namespace {

std::thread::id g_main_thread;

// The one reply of one script message. Whoever calls the reply function, from whatever
// thread, the answer reaches WebKit on the main thread, once.
class ReplyBox {
 public:
  ReplyBox(WebKitScriptMessageReply* reply, JSCContext* ctx, std::string command)
      : reply_(webkit_script_message_reply_ref(reply)),
        ctx_(JSC_CONTEXT(g_object_ref(ctx))),
        command_(std::move(command)) {}

  ~ReplyBox() {
    // Every copy of the reply function is gone and nobody answered: tell the page rather than
    // leave its promise pending for ever.
    if (reply_ != nullptr) {
      send(reply_, ctx_, app::Reply::error(fmt::format("Command {} ended without a reply", command_)));
    }
  }

  ReplyBox(const ReplyBox&) = delete;
  ReplyBox& operator=(const ReplyBox&) = delete;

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
  // Takes over the two references; they are released on the main thread once the answer is out.
  static void send(WebKitScriptMessageReply* reply, JSCContext* ctx, app::Reply r) {
    run_on_main([reply, ctx, r = std::move(r)] {
      const std::unique_ptr<WebKitScriptMessageReply, FreeWith<webkit_script_message_reply_unref>> owned_reply(reply);
      const GObjectPtr<JSCContext> owned_ctx(ctx);
      if (r.ok) {
        const GObjectPtr<JSCValue> value(jsc_value_new_string(ctx, r.body.c_str()));
        webkit_script_message_reply_return_value(reply, value.get());
      } else {
        webkit_script_message_reply_return_error_message(reply, r.body.c_str());
      }
    });
  }

  std::mutex mutex_;
  WebKitScriptMessageReply* reply_;
  JSCContext* ctx_;
  std::string command_;
};

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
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
  const GCharPtr text(jsc_value_to_string(value));
  auto message = parse_bridge_message(text != nullptr ? text.get() : "");
  if (!message) {
    webkit_script_message_reply_return_error_message(reply, message.error().c_str());
    return TRUE;
  }
  auto box = std::make_shared<ReplyBox>(reply, jsc_value_get_context(value), message->cmd);
  state->router->route(caller, std::move(*message), [box](app::Reply r) { box->deliver(std::move(r)); });
  return TRUE;
}

}  // namespace

void set_main_thread() { g_main_thread = std::this_thread::get_id(); }

void run_on_main(std::function<void()> fn) {
  if (std::this_thread::get_id() == g_main_thread) {
    fn();
    return;
  }
  auto* heap = new std::function<void()>(std::move(fn));
  const GSourcePtr source(g_idle_source_new());
  g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source.get(),
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source.get(), g_main_context_default());
}

void connect_bridge(WebKitUserContentManager* content, AppState* state) {
  g_signal_connect(content, "script-message-with-reply-received::vellamorth", G_CALLBACK(on_script_message), state);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "vellamorth", nullptr);
}

}  // namespace vellamorth::shell
