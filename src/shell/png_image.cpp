/*
 * Decodes PNG bytes held in memory into tightly packed 8-bit RGBA rows, using a GdkPixbuf loader.
 * Failures come back as error text, and each exit releases the GLib objects taken so far.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "shell/shell.hpp"

namespace vellamorth::shell {

Result<RgbaImage> decode_png_rgba(std::span<const std::uint8_t> png) {
  GError* err = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", &err);
  if (loader == nullptr) {
    std::string text = err != nullptr ? err->message : "no PNG loader";
    g_clear_error(&err);
    return make_error(std::move(text));
  }
  const bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), &err);
  // The loader must be closed even after a failed write. The error slot is passed only if the
  // write succeeded, because GLib requires it to be empty and the first error should be kept.
  const bool closed = gdk_pixbuf_loader_close(loader, written ? &err : nullptr);
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf == nullptr) {
    std::string text = err != nullptr ? err->message : "not a PNG image";
    g_clear_error(&err);
    g_object_unref(loader);
    return make_error(std::move(text));
  }
  // Makes a new pixbuf, with opaque alpha if there was none, so the loader that owns the decoded
  // one can go.
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  g_object_unref(loader);
  if (rgba == nullptr || gdk_pixbuf_get_bits_per_sample(rgba) != 8) {
    if (rgba != nullptr) g_object_unref(rgba);
    return make_error("cannot convert the image to 8-bit RGBA");
  }
  RgbaImage image;
  image.width = gdk_pixbuf_get_width(rgba);
  image.height = gdk_pixbuf_get_height(rgba);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* src = gdk_pixbuf_read_pixels(rgba);
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  image.pixels.resize(row * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    // Source rows may be padded, so they are copied singly: at width 3, 12 bytes are taken per
    // stride.
    std::memcpy(image.pixels.data() + row * static_cast<std::size_t>(y), src + static_cast<std::ptrdiff_t>(stride) * y, row);
  }
  g_object_unref(rgba);
  return image;
}

}  // namespace vellamorth::shell
