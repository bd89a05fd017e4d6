// The invoice logo file on arbitrary bytes: the PDF writer either refuses it or places it, and a
// document always comes out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "retainer/documents/pdf_writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellamorth::retainer;
  PdfWriter writer("Invoice fuzz");
  const auto image = writer.add_image(std::span<const std::uint8_t>(data, size));
  PdfPage page;
  if (image) page.emplace_back(pdf_op::PlaceImage{image->index, 16, 258, 0.5, 0.5, 300});
  if (writer.build({page}).empty()) std::abort();
  return 0;
}
