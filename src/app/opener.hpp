#pragma once
// How the commands open a file with the desktop's default application. The window program
// installs the shell's opener service at start; without it (vellamorth-invoke, tests) the
// desktop's `xdg-open` opens it (waited for a few seconds at most).
#include <filesystem>
#include <functional>

#include "app/invocation.hpp"

namespace vellamorth::app {

// Opens the file and replies once, from any thread: null, or the service's error text.
using SystemOpener = std::function<void(const std::filesystem::path&, ReplyFn)>;

// Installs the opener every later call uses (none gives back the default). Safe from any thread.
void set_system_opener(SystemOpener opener);

// Opens `path` with the installed opener and waits for its reply.
Reply open_with_system(const std::filesystem::path& path);

}  // namespace vellamorth::app
