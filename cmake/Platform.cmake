# The platform layer: the GLib helpers (owning pointers for GObject and GLib allocations, the
# GError slot) that the store's images, the update check and the shell share. Header-only.
pkg_check_modules(PLATFORM_GLIB REQUIRED IMPORTED_TARGET glib-2.0 gobject-2.0)
vellamorth_layer(vellamorth_platform src/platform PkgConfig::PLATFORM_GLIB)
