# The command layer; libsoup 3 (with GLib) is for the update check's one HTTP request.
pkg_check_modules(APP_SOUP REQUIRED IMPORTED_TARGET libsoup-3.0)
vellamorth_layer(vellamorth_app src/app vellamorth_documents vellamorth_retainer vellamorth_desktop vellamorth_platform
                 PkgConfig::APP_SOUP)
