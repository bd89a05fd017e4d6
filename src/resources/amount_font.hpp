#pragma once
// The amount font of the PDF invoices, DejaVu Sans 2.37 (a TrueType file of 759,720 bytes from
// fonts-dejavu-core), taken into the program at build time.
#include <cstdint>
#include <span>

namespace vellamorth::resources {

// The TrueType file's bytes, as the build found them.
std::span<const std::uint8_t> amount_font_ttf();

}  // namespace vellamorth::resources
