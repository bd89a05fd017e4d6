// The bridge's message parser on arbitrary bytes, as a script in the page could post them: it
// either refuses them with a text or gives a command name, and the options of the dialog service
// decode from the arguments or fail with a text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/command_router.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellamorth::shell;
  auto message = parse_bridge_message(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!message) {
    if (message.error().empty()) std::abort();
    return 0;
  }
  auto options = parse_dialog_options(message->args);
  if (!options && options.error().empty()) std::abort();
  return 0;
}
