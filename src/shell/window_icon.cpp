// The window icons: each embedded PNG is decoded one way, into RGBA pixels, and each window icon
// is made from such pixels.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "shell/shell_parts.hpp"

namespace vellamorth::shell {

using platform::adopt;
using platform::GBytesPtr;
using platform::GErrorSlot;
using platform::GObjectPtr;

// Turns PNG bytes into tightly packed 8-bit RGBA pixels, and such pixels into a GdkPixbuf that GTK
// can use as an icon. RgbaImage is the form between the two: width * height * 4 bytes with no
// padding between rows. Decoding reports failure as an error text, while building a pixbuf answers
// a size mismatch with null.
Result<RgbaImage> decode_png_rgba(std::span<const std::uint8_t> png) {
  GErrorSlot err;
  const auto loader = adopt(gdk_pixbuf_loader_new_with_type("png", err.out()));
  if (loader == nullptr) return make_error(err.text("no PNG loader"));
  const bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), err.out());
  // A loader must be closed even after a failed write. The error slot is then withheld, because it
  // already holds the write's error.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? err.out() : nullptr);
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;  // owned by the loader
  if (pixbuf == nullptr) return make_error(err.text("not a PNG image"));
  // Images without alpha become opaque, so four bytes per pixel hold below.
  const auto rgba = adopt(gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0));
  if (rgba == nullptr || gdk_pixbuf_get_bits_per_sample(rgba.get()) != 8) {
    return make_error("cannot convert the image to 8-bit RGBA");
  }
  RgbaImage image;
  image.width = gdk_pixbuf_get_width(rgba.get());
  image.height = gdk_pixbuf_get_height(rgba.get());
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guchar* src = gdk_pixbuf_read_pixels(rgba.get());
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  image.pixels.resize(row * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    // Source rows may be padded, so they are stepped by stride but only `row` bytes are copied: 12
    // for a width of 3.
    std::memcpy(image.pixels.data() + row * static_cast<std::size_t>(y), src + static_cast<std::ptrdiff_t>(stride) * y,
                row);
  }
  return image;
}

GObjectPtr<GdkPixbuf> pixbuf_from_rgba(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
    return nullptr;
  }
  // g_bytes_new copies the pixels, so the pixbuf does not depend on `image` staying alive.
  const GBytesPtr bytes(g_bytes_new(image.pixels.data(), image.pixels.size()));
  return adopt(
      gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, image.width * 4));
}

}  // namespace vellamorth::shell
