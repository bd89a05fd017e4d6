// The program as the WebDriver flows drive it: the real start-up, store, commands, shell and
// window "main" with the embedded page. With "--automation" (which WebKitWebDriver passes, see
// tests/e2e/page/harness.mjs) WebDriver may drive the window; without it, it runs as the program
// does. Only this test executable ever allows automation.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/program.hpp"
#include "shell/startup.hpp"

int main(int argc, char** argv) {
  if (::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1) != 0) {
    std::perror("setenv WEBKIT_DISABLE_DMABUF_RENDERER");
    return 1;
  }
  auto automation = vellamorth::shell::Automation::off;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") automation = vellamorth::shell::Automation::allowed;
  }
  // The store is loaded before any part of the shell exists.
  vellamorth::app::Program program;
  return vellamorth::shell::run_program(program, {}, automation);
}
