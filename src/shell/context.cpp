// The application context: the built-in configuration with the files generated at build time
// (the page's assets) and the embedded icons. Compiled with those generated tables.
#include "resources/icons.hpp"
#include "shell/shell.hpp"

namespace vellamorth::shell {

Context generate_context() {
  Context c;
  c.package = PackageInfo{"vellamorth", c.config.version};
  c.assets = page_assets();
  c.default_window_icon = resources::app_icon_32_png();
  return c;
}

}  // namespace vellamorth::shell
