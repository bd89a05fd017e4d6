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
  // The store loads while GTK and WebKit start; the first call of the page waits for it.
  vellamorth::app::Program program(vellamorth::app::Program::Load::InBackground);
  return vellamorth::shell::run_program(program);
}
