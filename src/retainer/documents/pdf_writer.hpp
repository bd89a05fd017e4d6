#pragma once
// The PDF writer behind the invoice layout: a document of A4 pages, each a list of operations
// with positions in millimetres, texts in the standard fonts Helvetica and Helvetica-Bold or in a
// registered TrueType font (UTF-8, subset to the characters the document uses), lines and images.
// The layout never touches the PDF library; this is the only code that does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "retainer/documents/library.hpp"

namespace vellamorth::retainer {

enum class PdfStandardFont { helvetica, helvetica_bold };

// A TrueType font registered with the writer.
struct PdfFontHandle {
  std::size_t index = 0;
  bool operator==(const PdfFontHandle&) const = default;
};

using PdfFont = std::variant<PdfStandardFont, PdfFontHandle>;

// An image registered with the writer and its size in pixels.
struct PdfImage {
  std::size_t index = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// One page operation. Positions are millimetres from the lower-left corner of the page, y upwards;
// the writer turns them into points (mm x 2.834646) as it places them.
namespace pdf_op {
struct BeginText {
  bool operator==(const BeginText&) const = default;
};
struct EndText {
  bool operator==(const EndText&) const = default;
};
struct SetFont {
  PdfFont font;
  float size = 0;  // points
  bool operator==(const SetFont&) const = default;
};
// Puts the text cursor at (x, y).
struct MoveText {
  double x = 0;
  double y = 0;
  bool operator==(const MoveText&) const = default;
};
// Text in the current font: ASCII for the standard fonts, UTF-8 for a registered font.
struct ShowText {
  std::string text;
  bool operator==(const ShowText&) const = default;
};
struct StrokeColor {
  float r = 0, g = 0, b = 0;
  bool operator==(const StrokeColor&) const = default;
};
struct LineWidth {
  float points = 0;
  bool operator==(const LineWidth&) const = default;
};
// An open line through the points, drawn in the current colour and thickness.
struct Polyline {
  std::vector<std::pair<double, double>> points;
  bool operator==(const Polyline&) const = default;
};
// The image with its lower-left corner at (x, y), `dpi` pixels per inch, scaled by
// (scale_x, scale_y) from that size.
struct PlaceImage {
  std::size_t image = 0;
  double x = 0;
  double y = 0;
  double scale_x = 1;
  double scale_y = 1;
  double dpi = 72;
  bool operator==(const PlaceImage&) const = default;
};
}  // namespace pdf_op

using PdfOp = std::variant<pdf_op::BeginText, pdf_op::EndText, pdf_op::SetFont, pdf_op::MoveText, pdf_op::ShowText,
                           pdf_op::StrokeColor, pdf_op::LineWidth, pdf_op::Polyline, pdf_op::PlaceImage>;

// The operations of one A4 portrait page (210 x 297 mm), in order.
using PdfPage = std::vector<PdfOp>;

inline constexpr float kPointsPerMm = 2.834646f;

class PdfWriter {
 public:
  // A new document with the title in its information dictionary.
  explicit PdfWriter(std::string_view title);
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  // Registers a TrueType font (font index 0 of the bytes), or none when the bytes are not a font
  // with the tables that embedding needs. The bytes must stay valid until `build` has returned.
  // The document embeds only the glyphs of the characters written in it, the whole font when
  // that subset cannot be made.
  std::optional<PdfFontHandle> add_truetype_font(std::span<const std::uint8_t> bytes);

  // Decodes and registers an image (PNG, transparency kept, or JPEG), or none when the bytes are
  // neither or cannot be decoded.
  std::optional<PdfImage> add_image(std::span<const std::uint8_t> bytes);

  // The document's bytes: the pages in order. Call once. Never fails; operations that name no
  // registered font or image are left out.
  std::string build(const std::vector<PdfPage>& pages);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vellamorth::retainer
