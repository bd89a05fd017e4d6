#include "app/main_context_thread.hpp"

#include <glib.h>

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
  // Quitting from a source on the context itself: a quit sent before the loop has started
  // running would be lost.
  GSource* quit = g_idle_source_new();
  g_source_set_callback(
      quit,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      state_->loop, nullptr);
  g_source_attach(quit, nullptr);
  g_source_unref(quit);
  state_->thread.join();
  g_main_loop_unref(state_->loop);
}

}  // namespace vellamorth::app
