#pragma once
// The embedded application icons, PNG files stored byte for byte (generated at build time from
// resources/icons/). The shell sets them as window icons; the installer writes the large one into
// the user's icon theme.
#include <cstdint>
#include <span>

namespace vellamorth::resources {

// 128 x 128, 8-bit RGBA: the icon of window "main" and of the launcher entry.
std::span<const std::uint8_t> app_icon_128_png();
// 32 x 32: the default icon of every window the shell creates.
std::span<const std::uint8_t> app_icon_32_png();

}  // namespace vellamorth::resources
