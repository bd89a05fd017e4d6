# The retainer layer (records, the store and its areas, settings, currency, branding images).
# Branding images use gdk-pixbuf (loading by extension, writing PNG); the icon's Lanczos-3 filter
# is our own.
pkg_check_modules(RETAINER_IMAGES REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
vellamorth_layer(vellamorth_retainer src/retainer vellamorth_core vellamorth_platform PkgConfig::RETAINER_IMAGES)
