#pragma once
// The amount font of the PDF invoices, DejaVu Sans, carried in the program.
#include <cstdint>
#include <span>

namespace vellamorth::retainer {

// The TrueType file's bytes, as the build found them.
std::span<const std::uint8_t> amount_font_ttf();

}  // namespace vellamorth::retainer
