#pragma once
// The page's check of a chosen logo image.
#include "app/dispatcher.hpp"

namespace vellamorth::app {

// Registers validate_branding_image (main thread; reads the image's header only, writes nothing).
void register_branding_commands(CommandTable& table);

}  // namespace vellamorth::app
