#pragma once
// Ownership of GLib and GObject values: each reference or allocation that the program receives
// from GLib (or a library built on it: gdk-pixbuf, libsoup, GTK, WebKit) is held by one of these
// and released when it goes out of scope, on every path.
#include <glib-object.h>

#include <memory>
#include <string>

namespace vellamorth::platform {

// Releases a pointer with the GLib function `Free`.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* p) const {
    if (p != nullptr) Free(p);
  }
};

// A reference to a GObject (a web view's context, a pixbuf, a stream, ...).
template <class T>
using GObjectPtr = std::unique_ptr<T, FreeWith<g_object_unref>>;
// Text allocated by GLib.
using GCharPtr = std::unique_ptr<gchar, FreeWith<g_free>>;
using GBytesPtr = std::unique_ptr<GBytes, FreeWith<g_bytes_unref>>;
using GVariantPtr = std::unique_ptr<GVariant, FreeWith<g_variant_unref>>;
using GSourcePtr = std::unique_ptr<GSource, FreeWith<g_source_unref>>;

// Takes over a reference that the caller has been handed (a "transfer full" return).
template <class T>
GObjectPtr<T> adopt(T* p) {
  return GObjectPtr<T>(p);
}

// The error out-parameter of a GLib call, freed with the holder.
class GErrorSlot {
 public:
  GErrorSlot() = default;
  ~GErrorSlot() { reset(); }
  GErrorSlot(const GErrorSlot&) = delete;
  GErrorSlot& operator=(const GErrorSlot&) = delete;

  GError** out() {
    reset();
    return &err_;
  }
  explicit operator bool() const { return err_ != nullptr; }
  // The error's message, or `fallback` when the call gave none.
  std::string text(const char* fallback) const {
    return err_ != nullptr && err_->message != nullptr ? std::string(err_->message) : std::string(fallback);
  }
  void reset() {
    if (err_ != nullptr) g_error_free(err_);
    err_ = nullptr;
  }

 private:
  GError* err_ = nullptr;
};

}  // namespace vellamorth::platform
