#include "retainer/documents/pdf_writer.hpp"

#include <fmt/format.h>
#include <hb-subset.h>
#include <hb.h>
#include <png.h>
#include <zlib.h>

// libharu: the public interface, and the few internals that loading a font from memory, the page
// boxes, images of compressed samples and a correct ToUnicode map need.
#include <hpdf.h>
#include <hpdf_doc.h>
#include <hpdf_fontdef.h>
#include <hpdf_objects.h>
#include <hpdf_streams.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "core/utf8.hpp"
#include "retainer/documents/pdf_text.hpp"

namespace vellamorth::retainer {
namespace {

// A4 portrait in points.
constexpr HPDF_REAL kPageWidth = 595.2756f;
constexpr HPDF_REAL kPageHeight = 841.8898f;

HPDF_REAL pt(double mm) { return static_cast<float>(mm) * kPointsPerMm; }

template <class T, void (*Destroy)(T*)>
struct HbDeleter {
  void operator()(T* p) const { Destroy(p); }
};
using HbBlob = std::unique_ptr<hb_blob_t, HbDeleter<hb_blob_t, hb_blob_destroy>>;
using HbFace = std::unique_ptr<hb_face_t, HbDeleter<hb_face_t, hb_face_destroy>>;
using HbSubsetInput = std::unique_ptr<hb_subset_input_t, HbDeleter<hb_subset_input_t, hb_subset_input_destroy>>;

HbFace make_face(std::span<const std::uint8_t> bytes) {
  HbBlob blob(hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                             HB_MEMORY_MODE_READONLY, nullptr, nullptr));
  return HbFace(hb_face_create(blob.get(), 0));
}

// The font's glyphs of the code points, with the tables that embedding a TrueType font needs; the
// layout tables go, since texts are placed without shaping. Empty when the subset fails.
std::string subset_font(std::span<const std::uint8_t> bytes, const std::set<char32_t>& code_points) {
  const HbFace face = make_face(bytes);
  HbSubsetInput input(hb_subset_input_create_or_fail());
  if (!input) return {};
  hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
  for (char32_t c : code_points) hb_set_add(unicodes, c);
  hb_set_t* drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                       HB_TAG('k', 'e', 'r', 'n'), HB_TAG('M', 'A', 'T', 'H'), HB_TAG('J', 'S', 'T', 'F')}) {
    hb_set_add(drop, tag);
  }
  const HbFace subset(hb_subset_or_fail(face.get(), input.get()));
  if (!subset) return {};
  const HbBlob blob(hb_face_reference_blob(subset.get()));
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob.get(), &length);
  return data ? std::string(data, length) : std::string();
}

// The tables without which a TrueType font cannot be embedded.
bool has_truetype_tables(hb_face_t* face) {
  if (hb_face_get_glyph_count(face) == 0) return false;
  for (hb_tag_t tag : {HB_TAG('h', 'e', 'a', 'd'), HB_TAG('h', 'h', 'e', 'a'), HB_TAG('h', 'm', 't', 'x'),
                       HB_TAG('m', 'a', 'x', 'p'), HB_TAG('c', 'm', 'a', 'p'), HB_TAG('l', 'o', 'c', 'a'),
                       HB_TAG('g', 'l', 'y', 'f'), HB_TAG('n', 'a', 'm', 'e')}) {
    const HbBlob table(hb_face_reference_table(face, tag));
    if (hb_blob_get_length(table.get()) == 0) return false;
  }
  return true;
}

// A ToUnicode map for the codes that the UTF-8 encoding writes (the BMP code point itself).
std::string to_unicode_cmap(const std::set<char32_t>& code_points) {
  std::vector<char32_t> codes;
  for (char32_t c : code_points) {
    if (c <= 0xFFFF) codes.push_back(c);
  }
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  for (std::size_t i = 0; i < codes.size(); i += 100) {
    const std::size_t n = std::min<std::size_t>(100, codes.size() - i);
    fmt::format_to(std::back_inserter(out), "{} beginbfchar\n", n);
    for (std::size_t k = i; k < i + n; ++k) {
      fmt::format_to(std::back_inserter(out), "<{:04X}> <{:04X}>\n", static_cast<unsigned>(codes[k]),
                     static_cast<unsigned>(codes[k]));
    }
    out += "endbfchar\n";
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

// Images beyond this many pixels are refused rather than decoded (4 bytes each while decoding).
constexpr std::uint64_t kMaxImagePixels = 50'000'000;

// A PNG made ready for the document: 8-bit colour and, unless every pixel is opaque, its alpha
// channel, each Flate-compressed.
struct PreparedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string color;  // DeviceRGB, compressed
  std::string alpha;  // DeviceGray soft mask, compressed; empty when opaque
};

std::string deflate_bytes(const std::vector<std::uint8_t>& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, raw.data(), static_cast<uLong>(raw.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

// Decodes a PNG (palette, grey, 16-bit and interlaced files alike) to 8-bit RGBA with libpng's
// simplified reader, which reports a damaged file as a failure (libharu's own PNG loader ends the
// process on one), and compresses colour and alpha apart.
std::optional<PreparedPng> prepare_png(std::span<const std::uint8_t> bytes) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
  if (png.width == 0 || png.height == 0 || std::uint64_t{png.width} * png.height > kMaxImagePixels) {
    png_image_free(&png);
    return std::nullopt;
  }
  png.format = PNG_FORMAT_RGBA;
  const std::size_t pixels = std::size_t{png.width} * png.height;
  std::vector<std::uint8_t> rgba(pixels * 4);
  if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  std::vector<std::uint8_t> color(pixels * 3);
  std::vector<std::uint8_t> alpha(pixels);
  bool opaque = true;
  for (std::size_t i = 0; i < pixels; ++i) {
    color[3 * i] = rgba[4 * i];
    color[3 * i + 1] = rgba[4 * i + 1];
    color[3 * i + 2] = rgba[4 * i + 2];
    alpha[i] = rgba[4 * i + 3];
    opaque = opaque && alpha[i] == 255;
  }
  PreparedPng out{png.width, png.height, deflate_bytes(color), opaque ? std::string() : deflate_bytes(alpha)};
  if (out.color.empty() || (!opaque && out.alpha.empty())) return std::nullopt;
  return out;
}

// The last logo prepared, by its file's bytes: every invoice of a run carries the same logo, and
// decoding and compressing it costs far more than the rest of the document.
std::shared_ptr<const PreparedPng> prepared_png(std::span<const std::uint8_t> bytes) {
  static std::mutex mutex;
  static std::string last_bytes;
  static std::shared_ptr<const PreparedPng> last;
  const std::string_view key(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  {
    std::lock_guard lock(mutex);
    if (last && key == last_bytes) return last;
  }
  auto prepared = prepare_png(bytes);
  if (!prepared) return nullptr;
  auto shared = std::make_shared<const PreparedPng>(std::move(*prepared));
  std::lock_guard lock(mutex);
  last_bytes = key;
  last = shared;
  return shared;
}

// Writes the Filter entry of a stream whose bytes are compressed already (libharu drops a Filter
// entry of a stream that it does not compress itself).
HPDF_STATUS write_flate_filter(HPDF_Dict, HPDF_Stream out) {
  return HPDF_Stream_WriteStr(out, "/Filter /FlateDecode\012");
}

// The library refuses a text of more bytes than a PDF string may hold, and with it the whole
// document; a line that long runs far off the page anyway, so it is cut (between characters).
constexpr std::size_t kMaxShownBytes = 32'000;

std::string_view shown_part(std::string_view text) {
  if (text.size() <= kMaxShownBytes) return text;
  std::size_t end = kMaxShownBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

}  // namespace

struct PdfWriter::Impl {
  struct Font {
    std::span<const std::uint8_t> bytes;
    std::set<char32_t> code_points;  // what the pages write in it
    HPDF_Font font = nullptr;        // none: the font could not be embedded, Helvetica stands in
  };

  HPDF_Doc doc = nullptr;
  std::vector<Font> fonts;
  std::vector<HPDF_Image> images;
  HPDF_Font helvetica = nullptr;
  HPDF_Font helvetica_bold = nullptr;

  ~Impl() {
    if (doc) HPDF_Free(doc);
  }

  HPDF_Font standard(PdfStandardFont f) {
    HPDF_Font& slot = f == PdfStandardFont::helvetica ? helvetica : helvetica_bold;
    if (!slot) {
      slot = HPDF_GetFont(doc, f == PdfStandardFont::helvetica ? "Helvetica" : "Helvetica-Bold", "WinAnsiEncoding");
    }
    return slot;
  }

  // Registers a TrueType font from memory (as libharu's file loader does, with a memory stream in
  // place of the file) and gives its name; none when the library cannot read it.
  const char* register_font(std::string_view bytes, std::size_t index) {
    HPDF_Stream stream = HPDF_MemStream_New(doc->mmgr, 64 * 1024);
    if (!stream) return nullptr;
    if (HPDF_Stream_Write(stream, reinterpret_cast<const HPDF_BYTE*>(bytes.data()),
                          static_cast<HPDF_UINT>(bytes.size())) != HPDF_OK) {
      HPDF_Stream_Free(stream);
      return nullptr;
    }
    HPDF_FontDef def = HPDF_TTFontDef_Load(doc->mmgr, stream, HPDF_TRUE);
    if (!def) return nullptr;
    if (HPDF_FontDef existing = HPDF_Doc_FindFontDef(doc, def->base_font)) {
      HPDF_FontDef_Free(def);
      return existing->base_font;
    }
    if (HPDF_Doc_RegisterFontDef(doc, def) != HPDF_OK) {
      HPDF_FontDef_Free(def);
      return nullptr;
    }
    // Subset fonts carry a tag of six capitals before their name.
    char tag[7] = "VLMAAA";
    tag[5] = static_cast<char>('A' + index % 26);
    HPDF_TTFontDef_SetTagName(def, tag);
    return def->base_font;
  }

  // Embeds the font: subset to its code points, else whole; nothing when neither loads.
  void embed(Font& f, std::size_t index) {
    const char* name = nullptr;
    if (const std::string subset = subset_font(f.bytes, f.code_points); !subset.empty()) {
      name = register_font(subset, index);
    }
    if (!name) {
      HPDF_ResetError(doc);
      name = register_font(std::string_view(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size()), index);
    }
    if (name) f.font = HPDF_GetFont(doc, name, "UTF-8");
    if (!f.font) {
      HPDF_ResetError(doc);
      return;
    }
    // libharu's own ToUnicode stream for this encoding is not a valid map; write one that is, so
    // that text extraction and copying give the amounts' characters.
    if (auto* map = static_cast<HPDF_Dict>(HPDF_Dict_GetItem(f.font, "ToUnicode", HPDF_OCLASS_DICT));
        map && map->stream) {
      HPDF_MemStream_FreeData(map->stream);
      HPDF_Stream_WriteStr(map->stream, to_unicode_cmap(f.code_points).c_str());
    }
    HPDF_ResetError(doc);
  }

  // An image XObject of compressed 8-bit samples.
  HPDF_Image compressed_image(std::uint32_t width, std::uint32_t height, const char* color_space,
                              const std::string& data) {
    HPDF_Dict image = HPDF_DictStream_New(doc->mmgr, doc->xref);
    if (!image) return nullptr;
    image->header.obj_class |= HPDF_OSUBCLASS_XOBJECT;
    image->filter = HPDF_STREAM_FILTER_NONE;
    image->write_fn = write_flate_filter;
    if (HPDF_Dict_AddName(image, "Type", "XObject") != HPDF_OK ||
        HPDF_Dict_AddName(image, "Subtype", "Image") != HPDF_OK ||
        HPDF_Dict_AddNumber(image, "Width", static_cast<HPDF_INT32>(width)) != HPDF_OK ||
        HPDF_Dict_AddNumber(image, "Height", static_cast<HPDF_INT32>(height)) != HPDF_OK ||
        HPDF_Dict_AddName(image, "ColorSpace", color_space) != HPDF_OK ||
        HPDF_Dict_AddNumber(image, "BitsPerComponent", 8) != HPDF_OK ||
        HPDF_Stream_Write(image->stream, reinterpret_cast<const HPDF_BYTE*>(data.data()),
                          static_cast<HPDF_UINT>(data.size())) != HPDF_OK) {
      return nullptr;
    }
    return image;
  }

  HPDF_Image load_png(std::span<const std::uint8_t> bytes) {
    const auto png = prepared_png(bytes);
    if (!png) return nullptr;
    HPDF_Image image = compressed_image(png->width, png->height, "DeviceRGB", png->color);
    if (image && !png->alpha.empty()) {
      HPDF_Image mask = compressed_image(png->width, png->height, "DeviceGray", png->alpha);
      if (!mask || HPDF_Dict_Add(image, "SMask", mask) != HPDF_OK) return nullptr;
    }
    return image;
  }

  void draw(HPDF_Page page, const PdfPage& ops) {
    const Font* current = nullptr;  // the registered font in use, when one is
    for (const PdfOp& op : ops) {
      if (std::holds_alternative<pdf_op::BeginText>(op)) {
        HPDF_Page_BeginText(page);
      } else if (std::holds_alternative<pdf_op::EndText>(op)) {
        HPDF_Page_EndText(page);
      } else if (const auto* set = std::get_if<pdf_op::SetFont>(&op)) {
        current = nullptr;
        HPDF_Font font = nullptr;
        if (const auto* s = std::get_if<PdfStandardFont>(&set->font)) {
          font = standard(*s);
        } else if (const auto index = std::get<PdfFontHandle>(set->font).index; index < fonts.size()) {
          current = &fonts[index];
          font = current->font ? current->font : standard(PdfStandardFont::helvetica);
        }
        if (font) HPDF_Page_SetFontAndSize(page, font, set->size);
      } else if (const auto* move = std::get_if<pdf_op::MoveText>(&op)) {
        HPDF_Page_SetTextMatrix(page, 1, 0, 0, 1, pt(move->x), pt(move->y));
      } else if (const auto* show = std::get_if<pdf_op::ShowText>(&op)) {
        const std::string text(shown_part(current && !current->font ? pdf_safe_text(show->text) : show->text));
        HPDF_Page_ShowText(page, text.c_str());
      } else if (const auto* color = std::get_if<pdf_op::StrokeColor>(&op)) {
        HPDF_Page_SetRGBStroke(page, color->r, color->g, color->b);
      } else if (const auto* width = std::get_if<pdf_op::LineWidth>(&op)) {
        HPDF_Page_SetLineWidth(page, width->points);
      } else if (const auto* line = std::get_if<pdf_op::Polyline>(&op)) {
        if (line->points.size() < 2) continue;
        HPDF_Page_MoveTo(page, pt(line->points[0].first), pt(line->points[0].second));
        for (std::size_t i = 1; i < line->points.size(); ++i) {
          HPDF_Page_LineTo(page, pt(line->points[i].first), pt(line->points[i].second));
        }
        HPDF_Page_Stroke(page);
      } else if (const auto* place = std::get_if<pdf_op::PlaceImage>(&op)) {
        if (place->image >= images.size() || !(place->dpi > 0)) continue;
        HPDF_Image image = images[place->image];
        const double inches_w = HPDF_Image_GetWidth(image) / place->dpi;
        const double inches_h = HPDF_Image_GetHeight(image) / place->dpi;
        HPDF_Page_DrawImage(page, image, pt(place->x), pt(place->y), static_cast<float>(inches_w * 72 * place->scale_x),
                            static_cast<float>(inches_h * 72 * place->scale_y));
      }
      // An operation the library refused is left out; the rest of the page still goes in.
      if (HPDF_GetError(doc) != HPDF_OK) HPDF_ResetError(doc);
    }
  }
};

PdfWriter::PdfWriter(std::string_view title) : impl_(std::make_unique<Impl>()) {
  impl_->doc = HPDF_New(nullptr, nullptr);
  if (!impl_->doc) return;
  HPDF_SetCompressionMode(impl_->doc, HPDF_COMP_ALL);
  HPDF_UseUTFEncodings(impl_->doc);
  HPDF_SetInfoAttr(impl_->doc, HPDF_INFO_TITLE, pdf_safe_text(title).c_str());
}

PdfWriter::~PdfWriter() = default;

std::optional<PdfFontHandle> PdfWriter::add_truetype_font(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  const HbFace face = make_face(bytes);
  if (!has_truetype_tables(face.get())) return std::nullopt;
  impl_->fonts.push_back({bytes, {}, nullptr});
  return PdfFontHandle{impl_->fonts.size() - 1};
}

std::optional<PdfImage> PdfWriter::add_image(std::span<const std::uint8_t> bytes) {
  if (!impl_->doc) return std::nullopt;
  HPDF_Image image = nullptr;
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) {
    image = impl_->load_png(bytes);
  } else if (starts_with(bytes, "\xFF\xD8\xFF")) {
    image = HPDF_LoadJpegImageFromMem(impl_->doc, bytes.data(), static_cast<HPDF_UINT>(bytes.size()));
  }
  if (!image) {
    HPDF_ResetError(impl_->doc);
    return std::nullopt;
  }
  impl_->images.push_back(image);
  return PdfImage{impl_->images.size() - 1, HPDF_Image_GetWidth(image), HPDF_Image_GetHeight(image)};
}

std::string PdfWriter::build(const std::vector<PdfPage>& pages) {
  Impl& w = *impl_;
  if (!w.doc) return {};
  // The characters written in each registered font decide its subset.
  for (const PdfPage& ops : pages) {
    Impl::Font* current = nullptr;
    for (const PdfOp& op : ops) {
      if (const auto* set = std::get_if<pdf_op::SetFont>(&op)) {
        const auto* handle = std::get_if<PdfFontHandle>(&set->font);
        current = handle && handle->index < w.fonts.size() ? &w.fonts[handle->index] : nullptr;
      } else if (const auto* show = std::get_if<pdf_op::ShowText>(&op); show && current) {
        for (std::size_t i = 0; i < show->text.size();) {
          const core::Utf8Step step = core::decode_utf8_at(show->text, i);
          if (step.valid()) current->code_points.insert(step.code_point);
          i += step.length;
        }
      }
    }
  }
  for (std::size_t i = 0; i < w.fonts.size(); ++i) {
    if (!w.fonts[i].code_points.empty()) w.embed(w.fonts[i], i);
  }
  HPDF_Box box{0, 0, kPageWidth, kPageHeight};
  for (const PdfPage& ops : pages) {
    HPDF_Page page = HPDF_AddPage(w.doc);
    if (!page) break;
    HPDF_Page_SetWidth(page, kPageWidth);
    HPDF_Page_SetHeight(page, kPageHeight);
    HPDF_Dict_Add(page, "TrimBox", HPDF_Box_Array_New(w.doc->mmgr, box));
    HPDF_Dict_Add(page, "CropBox", HPDF_Box_Array_New(w.doc->mmgr, box));
    w.draw(page, ops);
  }
  if (HPDF_SaveToStream(w.doc) != HPDF_OK) return {};
  std::string out(HPDF_GetStreamSize(w.doc), '\0');
  auto read = static_cast<HPDF_UINT32>(out.size());
  HPDF_ReadFromStream(w.doc, reinterpret_cast<HPDF_BYTE*>(out.data()), &read);
  out.resize(read);
  return out;
}

}  // namespace vellamorth::retainer
