// The process entry.
#include <cstdio>
#include <cstdlib>

#include "app/program.hpp"
#include "shell/startup.hpp"

int main() {
  // Before anything else, so that the web view and every program started later see it.
  if (::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1) != 0) {
    std::perror("setenv WEBKIT_DISABLE_DMABUF_RENDERER");
    std::abort();
  }
  // The store is loaded before any part of the shell exists.
  vellamorth::app::Program program;
  return vellamorth::shell::run_program(program);
}
