// Branding images through gdk-pixbuf (loading by the file name's extension, writing PNG), with
// the icon's Lanczos-3 resampling done here in floating point.
#include "retainer/branding.hpp"

#include <fmt/format.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>
#include <optional>

#include "core/fs.hpp"
#include "core/utf8.hpp"
#include "platform/glib_ptr.hpp"
#include "retainer/folders.hpp"

namespace vellamorth::retainer {

namespace fs = std::filesystem;
using platform::GErrorSlot;
using platform::GObjectPtr;

namespace {

constexpr std::string_view kMissing = "Selected logo file does not exist";
constexpr std::string_view kNotAFile = "Selected logo path is not a file";
constexpr std::string_view kNoMemory = "Not enough memory to prepare the logo image";
constexpr std::string_view kCutShort = "The image file ends before the image data does";

// Where a format's own structure says that its data ends.
enum class Ending {
  kNone,      // where the loader's own checks find it
  kPngIend,   // at the end of the IEND chunk
  kRiffSize,  // after the size in the RIFF header (WebP)
};

struct FormatEntry {
  std::string_view name;
  std::string_view extensions;  // blank-separated
  const char* loader;           // gdk-pixbuf's loader, or nullptr when the program does not read it
  // The loader reports every row it decodes across the whole width, so rows that never came show.
  bool rows_reported = false;
  // Some loaders take a file cut short without a word: its ending shows it.
  Ending ending = Ending::kNone;
};

constexpr std::array<FormatEntry, 15> kFormats = {{
    {"Png", "png apng", "png", true, Ending::kPngIend},
    {"Jpeg", "jpg jpeg jfif", "jpeg", true},
    {"Gif", "gif", "gif"},
    {"WebP", "webp", "webp", false, Ending::kRiffSize},
    {"Ico", "ico", "ico", true},
    {"Bmp", "bmp", "bmp", true},
    {"Tiff", "tif tiff", nullptr},
    {"Pnm", "pbm pgm ppm pam pnm", nullptr},
    {"Tga", "tga", nullptr},
    {"Dds", "dds", nullptr},
    {"Hdr", "hdr", nullptr},
    {"OpenExr", "exr", nullptr},
    {"Farbfeld", "ff", nullptr},
    {"Avif", "avif", nullptr},
    {"Qoi", "qoi", nullptr},
}};

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

const FormatEntry* format_of(const fs::path& path) {
  const std::string ext = path.extension().string();
  if (ext.size() < 2) return nullptr;
  const std::string lower = ascii_lower(std::string_view(ext).substr(1));
  for (const auto& f : kFormats) {
    std::string_view list = f.extensions;
    while (!list.empty()) {
      const std::size_t blank = list.find(' ');
      if (list.substr(0, blank) == lower) return &f;
      if (blank == std::string_view::npos) break;
      list.remove_prefix(blank + 1);
    }
  }
  return nullptr;
}

// The extension's format when the program reads it, or the library's kind of error text.
Result<const FormatEntry*> readable_format(const fs::path& path) {
  const FormatEntry* f = format_of(path);
  if (f == nullptr) return make_error("The image format could not be determined");
  if (f->loader == nullptr) return make_error(fmt::format("The image format {} is not supported", f->name));
  return f;
}

std::string path_text(const fs::path& p) { return core::to_utf8_lossy(p.native()); }

struct Loader {
  GObjectPtr<GdkPixbufLoader> loader;
  bool header_only = false;
  bool count_rows = false;
  bool size_known = false;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> row_seen;  // with count_rows, once the size is known
  int rows = 0;                        // rows seen
};

Result<GObjectPtr<GdkPixbufLoader>> new_loader(const FormatEntry& f) {
  GErrorSlot err;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(f.loader, err.out()));
  if (loader == nullptr) return make_error(err.text("The image format is not supported"));
  return loader;
}

bool fits(int width, int height) {
  return width > 0 && height > 0 && static_cast<std::uint32_t>(width) <= kMaxLogoSide &&
         static_cast<std::uint32_t>(height) <= kMaxLogoSide &&
         std::uint64_t{static_cast<std::uint32_t>(width)} * static_cast<std::uint32_t>(height) <= kMaxLogoPixels;
}

void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* l = static_cast<Loader*>(data);
  l->size_known = true;
  l->width = width;
  l->height = height;
  // A size of 0 x 0 makes the format's loader stop before it allocates the canvas: for the
  // header-only check, and for a canvas too large to decode.
  if (l->header_only || !fits(width, height)) {
    gdk_pixbuf_loader_set_size(loader, 0, 0);
  } else if (l->count_rows) {
    l->row_seen.assign(static_cast<std::size_t>(height), 0);
  }
}

void on_area_updated(GdkPixbufLoader* /*loader*/, int x, int y, int width, int height, gpointer data) {
  auto* l = static_cast<Loader*>(data);
  if (x != 0 || width != l->width) return;
  const std::int64_t end =
      std::min<std::int64_t>(std::int64_t{y} + height, static_cast<std::int64_t>(l->row_seen.size()));
  for (std::int64_t r = std::max(y, 0); r < end; ++r) {
    auto& seen = l->row_seen[static_cast<std::size_t>(r)];
    if (seen == 0) {
      seen = 1;
      ++l->rows;
    }
  }
}

// Follows the bytes of a file on their way to the loader and tells whether all the data that the
// format's own structure announces has come: a PNG up to the end of its IEND chunk, a RIFF file
// up to the size in its header. A file that is no such file at all is the loader's to refuse.
class EndTracker {
 public:
  explicit EndTracker(Ending ending) : ending_(ending), next_(ending == Ending::kPngIend ? 8 : 0) {}

  void feed(const std::uint8_t* bytes, std::size_t n) {
    if (ending_ == Ending::kNone) return;
    const std::uint64_t start = seen_;
    seen_ += n;
    while (!end_) {
      while (have_ < head_.size()) {  // the next header, as far as the bytes go
        const std::uint64_t at = next_ + have_;
        if (at >= seen_) return;
        head_[have_++] = bytes[at - start];
      }
      have_ = 0;
      if (ending_ == Ending::kRiffSize) {
        end_ = std::memcmp(head_.data(), "RIFF", 4) == 0 ? 8 + little_endian(&head_[4]) : 0;
      } else {
        // A chunk: its length, its type, the data and a CRC of 4 bytes.
        const std::uint64_t after = next_ + 12 + big_endian(&head_[0]);
        if (std::memcmp(&head_[4], "IEND", 4) == 0) {
          end_ = after;
        } else {
          next_ = after;
        }
      }
    }
  }

  bool complete() const { return ending_ == Ending::kNone || (end_ && seen_ >= *end_); }

 private:
  static std::uint64_t big_endian(const std::uint8_t* p) {
    return (std::uint64_t{p[0]} << 24) | (std::uint64_t{p[1]} << 16) | (std::uint64_t{p[2]} << 8) | p[3];
  }
  static std::uint64_t little_endian(const std::uint8_t* p) {
    return (std::uint64_t{p[3]} << 24) | (std::uint64_t{p[2]} << 16) | (std::uint64_t{p[1]} << 8) | p[0];
  }

  Ending ending_;
  std::uint64_t seen_ = 0;  // bytes fed so far
  std::uint64_t next_;      // where the next header starts
  std::array<std::uint8_t, 8> head_{};
  std::size_t have_ = 0;              // bytes of the next header collected
  std::optional<std::uint64_t> end_;  // where the data ends, once known
};

struct Decoded {
  int width = 0;
  int height = 0;
  GObjectPtr<GdkPixbuf> pixbuf;  // with the whole decode only
};

std::string too_large(int width, int height) {
  if (static_cast<std::uint32_t>(width) > kMaxLogoSide || static_cast<std::uint32_t>(height) > kMaxLogoSide) {
    return fmt::format("Image is too large: {}x{}; maximum is {}x{}.", width, height, kMaxLogoSide, kMaxLogoSide);
  }
  return fmt::format("Image is too large: {}x{}; maximum is {} million pixels.", width, height,
                     kMaxLogoPixels / 1'000'000);
}

// Feeds the file from its start to a loader of its format. With `header_only` it stops as soon as
// the size is known; otherwise it decodes the whole image, which must arrive whole: any error of
// the loader, a file that ends before the format's data does, or rows that never came fail it.
// A canvas above the size limits is refused from the header, before any pixel is allocated.
Status read_image(const core::OpenFile& file, const FormatEntry& format, bool header_only, Decoded& out) {
  auto created = new_loader(format);
  if (!created) return make_error(created.error());
  Loader l;
  l.loader = std::move(*created);
  l.header_only = header_only;
  l.count_rows = !header_only && format.rows_reported;
  g_signal_connect(l.loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &l);
  g_signal_connect(l.loader.get(), "area-updated", G_CALLBACK(on_area_updated), &l);
  EndTracker ending(header_only ? Ending::kNone : format.ending);

  std::array<char, std::size_t{64} * 1024> buf{};
  std::uint64_t offset = 0;
  std::optional<std::string> read_failed;
  GErrorSlot write_err;
  bool write_failed = false;
  for (;;) {
    const auto n = file.read_at(offset, buf.data(), buf.size());
    if (!n) {
      read_failed = n.error();
      break;
    }
    if (*n == 0) break;
    offset += *n;
    const auto* bytes = reinterpret_cast<const guchar*>(buf.data());
    ending.feed(bytes, *n);
    if (!gdk_pixbuf_loader_write(l.loader.get(), bytes, *n, write_err.out())) {
      write_failed = true;
      break;
    }
    if (l.size_known && (header_only || !fits(l.width, l.height))) break;
  }
  // Some loaders make up the rows that never came when they are closed.
  const int rows_decoded = l.rows;
  GErrorSlot close_err;
  const bool closed = gdk_pixbuf_loader_close(l.loader.get(), close_err.out()) != FALSE;

  if (l.size_known && (header_only || !fits(l.width, l.height))) {
    // What follows the header was not wanted; the loader's complaints about it do not count.
    if (!fits(l.width, l.height)) return make_error(too_large(l.width, l.height));
    out.width = l.width;
    out.height = l.height;
    return {};
  }
  if (read_failed) return make_error(*read_failed);
  if (write_failed) return make_error(write_err.text("The image could not be decoded"));
  if (!closed) return make_error(close_err.text("The image could not be decoded"));
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(l.loader.get());
  if (!l.size_known || pixbuf == nullptr) return make_error("The image could not be decoded");
  if (!ending.complete()) return make_error(std::string(kCutShort));
  if (l.count_rows && rows_decoded < l.height) {
    return make_error(
        fmt::format("The image is incomplete: {} of its {} rows could be decoded", rows_decoded, l.height));
  }
  out.width = l.width;
  out.height = l.height;
  out.pixbuf.reset(GDK_PIXBUF(g_object_ref(pixbuf)));
  return {};
}

Status save_png(GdkPixbuf* pixbuf, const fs::path& path) {
  GErrorSlot err;
  if (!gdk_pixbuf_save(pixbuf, path.c_str(), "png", err.out(), nullptr)) {
    return make_error(err.text("The image could not be written"));
  }
  return {};
}

// The Lanczos-3 weights of a resampling from `in` to `out` pixels along one axis, computed as
// Pillow computes them: the kernel is widened by the scale when it shrinks, each output pixel's
// window is cut at the borders, and the weights left are scaled to sum to one.
struct Axis {
  struct Window {
    int first = 0;            // the first input pixel
    int count = 0;            // input pixels
    std::size_t weights = 0;  // where its weights start
  };
  std::vector<Window> windows;  // one per output pixel
  std::vector<float> weights;
};

double lanczos3(double x) {
  x = std::abs(x);
  if (x >= 3) return 0;
  if (x == 0) return 1;
  const double px = std::numbers::pi * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

Axis lanczos3_axis(int in, int out) {
  const double scale = static_cast<double>(in) / out;
  const double stretch = std::max(scale, 1.0);
  const double support = 3 * stretch;
  Axis axis;
  axis.windows.resize(static_cast<std::size_t>(out));
  for (int o = 0; o < out; ++o) {
    const double center = (o + 0.5) * scale;
    const int lo = std::max(static_cast<int>(std::floor(center - support + 0.5)), 0);
    const int hi = std::min(static_cast<int>(std::floor(center + support + 0.5)), in);
    Axis::Window& w = axis.windows[static_cast<std::size_t>(o)];
    w.first = lo;
    w.count = std::max(hi - lo, 0);
    w.weights = axis.weights.size();
    double total = 0;
    for (int i = lo; i < hi; ++i) total += lanczos3((i - center + 0.5) / stretch);
    for (int i = lo; i < hi; ++i) {
      const double k = lanczos3((i - center + 0.5) / stretch);
      axis.weights.push_back(static_cast<float>(total != 0 ? k / total : 0));
    }
  }
  return axis;
}

// The image centred on a transparent square canvas of its longer side, resized to the icon by
// Lanczos-3 on premultiplied values. The canvas itself is never made: its margins are fully
// transparent and weigh nothing, so each window takes only the image pixels inside it. The
// filter's negative lobes can give a pixel an alpha outside 0 to 255 or a colour above its alpha;
// both are held within what a pixel can hold before the colour is divided by its alpha.
Status write_icon(GdkPixbuf* image, const fs::path& path) {
  const int w = gdk_pixbuf_get_width(image);
  const int h = gdk_pixbuf_get_height(image);
  const int side = std::max(w, h);
  const int x0 = (side - w) / 2;
  const int y0 = (side - h) / 2;
  constexpr int kOut = static_cast<int>(kIconSide);
  constexpr std::size_t kOutRow = std::size_t{kIconSide} * 4;
  const Axis axis = lanczos3_axis(side, kOut);  // the same along both axes of the square

  std::vector<float> row;   // one image row, premultiplied
  std::vector<float> wide;  // the image's rows resized across: h rows of kOut pixels
  std::vector<float> icon;  // kOut rows of kOut pixels
  try {
    row.resize(static_cast<std::size_t>(w) * 4);
    wide.assign(static_cast<std::size_t>(h) * kOutRow, 0.0F);
    icon.assign(kOutRow * kIconSide, 0.0F);
  } catch (const std::bad_alloc&) {
    return make_error(std::string(kNoMemory));
  }

  const int channels = gdk_pixbuf_get_n_channels(image);
  const bool alpha = gdk_pixbuf_get_has_alpha(image) != FALSE;
  const int stride = gdk_pixbuf_get_rowstride(image);
  const guchar* pixels = gdk_pixbuf_read_pixels(image);
  for (int y = 0; y < h; ++y) {
    const guchar* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < w; ++x, in += channels) {
      const float a = alpha ? static_cast<float>(in[3]) : 255.0F;
      const float f = a * (1.0F / 255.0F);
      float* p = &row[static_cast<std::size_t>(x) * 4];
      for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(in[c]) * f;
      p[3] = a;
    }
    float* out = &wide[static_cast<std::size_t>(y) * kOutRow];
    for (int ox = 0; ox < kOut; ++ox, out += 4) {
      const Axis::Window& win = axis.windows[static_cast<std::size_t>(ox)];
      const int lo = std::max(win.first, x0);
      const int hi = std::min(win.first + win.count, x0 + w);
      if (hi <= lo) continue;  // the window lies in a margin
      const float* k = axis.weights.data() + win.weights + (lo - win.first);
      const float* p = row.data() + static_cast<std::size_t>(lo - x0) * 4;
      float r = 0;
      float g = 0;
      float b = 0;
      float a = 0;
      for (int n = hi - lo; n > 0; --n, ++k, p += 4) {
        r += *k * p[0];
        g += *k * p[1];
        b += *k * p[2];
        a += *k * p[3];
      }
      out[0] = r;
      out[1] = g;
      out[2] = b;
      out[3] = a;
    }
  }
  for (int oy = 0; oy < kOut; ++oy) {
    const Axis::Window& win = axis.windows[static_cast<std::size_t>(oy)];
    const int lo = std::max(win.first, y0);
    const int hi = std::min(win.first + win.count, y0 + h);
    float* out = &icon[static_cast<std::size_t>(oy) * kOutRow];
    for (int cy = lo; cy < hi; ++cy) {
      const float k = axis.weights[win.weights + static_cast<std::size_t>(cy - win.first)];
      const float* in = wide.data() + static_cast<std::size_t>(cy - y0) * kOutRow;
      for (std::size_t i = 0; i < kOutRow; ++i) out[i] += k * in[i];
    }
  }

  GObjectPtr<GdkPixbuf> pb(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kOut, kOut));
  if (pb == nullptr) return make_error(std::string(kNoMemory));
  guchar* rows = gdk_pixbuf_get_pixels(pb.get());
  const int out_stride = gdk_pixbuf_get_rowstride(pb.get());
  for (int y = 0; y < kOut; ++y) {
    const float* in = &icon[static_cast<std::size_t>(y) * kOutRow];
    guchar* o = rows + static_cast<std::ptrdiff_t>(y) * out_stride;
    for (int x = 0; x < kOut; ++x, in += 4, o += 4) {
      const float a = std::clamp(in[3], 0.0F, 255.0F);
      const auto a8 = static_cast<guchar>(std::lround(a));
      for (int c = 0; c < 3; ++c) {
        o[c] = a8 == 0 ? 0 : static_cast<guchar>(std::lround(std::clamp(in[c], 0.0F, a) / a * 255.0F));
      }
      o[3] = a8;
    }
  }
  return save_png(pb.get(), path);
}

// The image itself at 1600 pixels on its longer side, its pixel type kept.
Status write_invoice_logo(GdkPixbuf* image, const fs::path& path) {
  const double w = gdk_pixbuf_get_width(image);
  const double h = gdk_pixbuf_get_height(image);
  const double factor = std::min(kInvoiceLogoSide / w, kInvoiceLogoSide / h);
  const int nw = static_cast<int>(std::max(1L, std::lround(w * factor)));
  const int nh = static_cast<int>(std::max(1L, std::lround(h * factor)));
  GObjectPtr<GdkPixbuf> scaled(gdk_pixbuf_scale_simple(image, nw, nh, GDK_INTERP_BILINEAR));
  if (scaled == nullptr) return make_error(std::string(kNoMemory));
  return save_png(scaled.get(), path);
}

}  // namespace

std::string branding_format_name(const fs::path& path) {
  const FormatEntry* f = format_of(path);
  return f == nullptr ? std::string("unknown") : std::string(f->name);
}

fs::path branding_dir() { return data_dir() / kBrandingFolder; }

Result<BrandingAssets> validate_and_prepare_branding(std::string_view path_text_in, bool prepare) {
  auto named = core::path_from_text(path_text_in);
  if (!named) return make_error(std::string(kMissing));  // names no file the system can reach
  const fs::path path = std::move(*named);
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) return make_error(std::string(kMissing));
  if (!fs::is_regular_file(st)) return make_error(std::string(kNotAFile));

  const auto format = readable_format(path);
  if (!format) return make_error(format.error());
  // One opening serves the header and the whole decode, so both read the same file.
  const auto file = core::open_regular_file(path);
  if (!file) return make_error(file.error());
  Decoded header;
  if (Status s = read_image(*file, **format, /*header_only=*/true, header); !s) return make_error(s.error());

  BrandingAssets assets;
  BrandingValidation& v = assets.validation;
  v.width = static_cast<std::uint32_t>(header.width);
  v.height = static_cast<std::uint32_t>(header.height);
  v.format = branding_format_name(path);
  if (v.width < kMinLogoSide || v.height < kMinLogoSide) {
    v.errors.push_back(fmt::format("Image is too small: {}x{}; minimum is 1024x1024.", v.width, v.height));
  }
  if (v.width != v.height) {
    v.warnings.push_back(
        fmt::format("Image is not square: {}x{}. The app icon will be padded to a square.", v.width, v.height));
  }
  static constexpr std::array<std::string_view, 5> kKept = {"Png", "Gif", "Ico", "Jpeg", "WebP"};
  if (std::find(kKept.begin(), kKept.end(), v.format) == kKept.end()) {
    v.warnings.push_back(
        fmt::format("Format {} will be converted to PNG for the app icon and invoice logo.", v.format));
  }
  const fs::path folder = branding_dir();
  assets.icon_path = folder / kIconFileName;
  assets.invoice_logo_path = folder / kInvoiceLogoFileName;
  v.iconPath = path_text(assets.icon_path);
  v.invoiceLogoPath = path_text(assets.invoice_logo_path);
  v.ok = v.errors.empty();

  if (prepare && v.ok) {
    // The whole image first: a damaged one leaves no trace, not even the folder.
    Decoded full;
    if (Status s = read_image(*file, **format, /*header_only=*/false, full); !s) return make_error(s.error());
    if (Status s = core::create_dirs(folder); !s) return make_error(s.error());
    if (Status s = write_icon(full.pixbuf.get(), assets.icon_path); !s) return make_error(s.error());
    if (Status s = write_invoice_logo(full.pixbuf.get(), assets.invoice_logo_path); !s) return make_error(s.error());
  }
  return assets;
}

Result<BrandingValidation> validate_branding_image(std::string_view path) {
  auto assets = validate_and_prepare_branding(path, false);
  if (!assets) return make_error(assets.error());
  return std::move(assets->validation);
}

}  // namespace vellamorth::retainer
