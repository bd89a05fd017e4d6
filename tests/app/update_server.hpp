/*
 * Gives the tests real HTTP endpoints without leaving the machine. UpdateServer runs a libsoup
 * server and its main loop on a thread of its own, and its constructor waits for that thread to
 * report the address, so url() is usable as soon as the object exists. QuietServer works on plain
 * sockets, because it has to break the protocol by leaving a client waiting; it starts a thread
 * only when it has a beginning of an answer to send. Both destructors stop the thread and join it,
 * so the data it uses outlives it.
 */
#pragma once
// HTTP servers for the update check's tests, on 127.0.0.1 with a port of the system's choosing:
// a libsoup server with fixed answers per path, and a bare socket that accepts connections and
// then says nothing (or only the start of an answer).
#include <arpa/inet.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/main_context_thread.hpp"

namespace vellamorth::test {

class UpdateServer {
 public:
  struct Answer {
    // The constructor lets the tests write an answer as {200, body} and leave out the redirect.
    Answer(guint status_, std::string body_, std::string redirect_to_ = {})
        : status(status_), body(std::move(body_)), redirect_to(std::move(redirect_to_)) {}
    guint status;
    std::string body;
    std::string redirect_to;  // a path: answers with `status` and this Location instead
  };

  explicit UpdateServer(std::map<std::string, Answer> answers) : answers_(std::move(answers)) {
    std::promise<std::string> ready;
    auto base = ready.get_future();
    // Started in the body rather than in the initialiser list: loop_ and requests_ are declared
    // after thread_ and have to be initialised before the thread touches them.
    thread_ = std::thread([this, &ready] {
      GMainContext* context = g_main_context_new();
      // Libsoup attaches a server to the default context of the current thread, so this has to
      // come before the server listens. Requests are then handled on this thread, by the loop
      // below.
      g_main_context_push_thread_default(context);
      SoupServer* server = soup_server_new(nullptr, nullptr);
      // A null path makes this the handler for whatever path is asked for; the lookup happens in
      // handle().
      soup_server_add_handler(server, nullptr, &UpdateServer::handle, this, nullptr);
      GError* error = nullptr;
      // Port 0 lets the system pick a free port, so tests do not collide. The real port is known
      // after this call and is read back from the server's URIs.
      if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        ready.set_exception(std::make_exception_ptr(std::runtime_error(error->message)));
        g_error_free(error);
        return;
      }
      GSList* uris = soup_server_get_uris(server);
      char* text = g_uri_to_string(static_cast<GUri*>(uris->data));
      std::string url = text;
      g_free(text);
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
      if (url.ends_with('/')) url.pop_back();
      // Set before the promise is fulfilled, so once the constructor has returned the destructor
      // finds the loop in place.
      loop_ = g_main_loop_new(context, FALSE);
      ready.set_value(url);
      g_main_loop_run(loop_);
      g_main_loop_unref(loop_);
      soup_server_disconnect(server);
      g_object_unref(server);
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    });
    base_ = base.get();
  }

  ~UpdateServer() {
    // The loop has to be told to quit before the join, which would otherwise wait for a thread
    // that is still serving.
    app::quit_main_loop(loop_);
    thread_.join();
  }

  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  std::string url(const std::string& path) const { return base_ + path; }
  int requests() const { return requests_.load(); }

 private:
  // Runs on the server's thread. It reads answers_ without a lock, which works because the map is
  // not changed after construction; the request count is atomic since a test may read it
  // meanwhile.
  static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<UpdateServer*>(data);
    ++self->requests_;
    auto it = self->answers_.find(path);
    if (it == self->answers_.end()) {
      soup_server_message_set_status(msg, 404, nullptr);
      return;
    }
    const Answer& a = it->second;
    // A redirect wins over the body: for {302, "", "/newer"} the client gets the status and the
    // Location and has to ask again.
    if (!a.redirect_to.empty()) {
      soup_server_message_set_redirect(msg, a.status, a.redirect_to.c_str());
      return;
    }
    soup_server_message_set_status(msg, a.status, nullptr);
    // Libsoup takes its own copy of the body, so the answer can be served again from the map.
    soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_COPY, a.body.data(), a.body.size());
  }

  std::map<std::string, Answer> answers_;
  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  std::string base_;
  std::atomic<int> requests_{0};
};

// A listening socket. Silent: connections are left in the backlog, never accepted, never
// answered. With a `prefix`: each connection is accepted, its request read, `prefix` written,
// and then nothing more until the client goes away.
class QuietServer {
 public:
  explicit QuietServer(std::string prefix = {}) : prefix_(std::move(prefix)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port in addr is zero, so bind() picks a free one and getsockname() writes it back. Once
    // the socket listens, the system completes connections by itself, so a client of a silent
    // server connects and then waits for an answer.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
    if (!prefix_.empty()) thread_ = std::thread([this] { serve(); });
  }
  ~QuietServer() {
    ::shutdown(fd_, SHUT_RDWR);  // ends a waiting accept
    // The thread is joined before the descriptor is closed, so serve() cannot call accept on a
    // number that has since been given to something else.
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  QuietServer(const QuietServer&) = delete;
  QuietServer& operator=(const QuietServer&) = delete;

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void serve() {
    for (;;) {
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      std::string request;
      char buf[4096];
      // The blank line ends the request's headers. The search covers everything read so far, so a
      // mark split between two reads is still found. If the client leaves early, the loop ends as
      // well.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      (void)!::write(c, prefix_.data(), prefix_.size());
      // Keeps the connection open without sending more, and discards what arrives, until the
      // client closes it. Until then no other connection is served and the destructor's join would
      // wait, so a client must be gone before the server is destroyed.
      while (::read(c, buf, sizeof buf) > 0) {
      }
      ::close(c);
    }
  }

  std::string prefix_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace vellamorth::test
