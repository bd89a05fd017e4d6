#pragma once
// The program's main context is GLib's default context: the window's event loop runs it. Programs
// without a window (vellamorth-invoke, tests) run it on a thread of their own with this, so that
// work placed on it (the update check's request) goes on.
#include <glib.h>

#include <memory>

namespace vellamorth::app {

// Ends `loop` from any thread, also when it has not started running yet (a plain quit sent before
// g_main_loop_run would be lost): the quit is a source on the loop's own context.
void quit_main_loop(GMainLoop* loop);

class MainContextThread {
 public:
  MainContextThread();
  // Stops the loop and joins its thread; work still waiting on the context stays unfinished.
  ~MainContextThread();
  MainContextThread(const MainContextThread&) = delete;
  MainContextThread& operator=(const MainContextThread&) = delete;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace vellamorth::app
