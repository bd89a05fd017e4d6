/*
 * Runs GLib's default context on a thread of its own until destruction.
 */
#include "app/main_context_thread.hpp"

#include <thread>

namespace vellamorth::app {

struct MainContextThread::State {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::thread thread;
};

MainContextThread::MainContextThread() : state_(std::make_unique<State>()) {
  state_->thread = std::thread([loop = state_->loop] { g_main_loop_run(loop); });
}

MainContextThread::~MainContextThread() {
  // The quit must be queued before the join, which would otherwise wait forever; the loop is
  // released only after its thread has left it.
  quit_main_loop(state_->loop);
  state_->thread.join();
  g_main_loop_unref(state_->loop);
}

void quit_main_loop(GMainLoop* loop) {
  GSource* quit = g_idle_source_new();
  g_source_set_callback(
      quit,
      [](gpointer l) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        return G_SOURCE_REMOVE;
      },
      loop, nullptr);
  g_source_attach(quit, g_main_loop_get_context(loop));
  // The context keeps its own reference until the callback removes the source.
  g_source_unref(quit);
}

}  // namespace vellamorth::app
