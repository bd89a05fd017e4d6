#pragma once
// The start-up of the window: the shell with its services, the setup hook and the program's
// dispatcher, and the event loop.
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace vellamorth::app {
class Program;
}

namespace vellamorth::shell {

// The setup hook: window "main" gets the 128 x 128 application icon. Never fails.
Status set_main_window_icon(AppHandle& app);

// The single-instance callback: a second start brings window "main" to the front. Its
// arguments and working directory are not used.
void focus_main_window(AppHandle& app, const std::vector<std::string>& args, const std::string& cwd);

// Whether WebDriver may drive window "main": allowed only by the end-to-end test executable.
enum class Automation { off, allowed };

// Runs `program` in window "main" until the window closes, then ends the program's runtime, and
// returns the exit status. `page_loaded` and `automation` are for the program's own end-to-end
// tests and benchmarks, which drive the real page; the program itself passes neither.
int run_program(app::Program& program, PageHook page_loaded = {}, Automation automation = Automation::off);

}  // namespace vellamorth::shell
