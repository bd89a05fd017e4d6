# The PDF writer of the invoice documents: libharu (no pkg-config file in Debian), HarfBuzz's
# subsetter, and libpng and zlib (logo images). The amount font it embeds comes from the resources
# library (cmake/Resources.cmake).
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
find_library(HPDF_LIBRARY hpdf REQUIRED)
pkg_check_modules(DOCUMENTS_LIBS REQUIRED IMPORTED_TARGET harfbuzz-subset libpng zlib)

target_include_directories(vellamorth_retainer SYSTEM PRIVATE ${HPDF_INCLUDE_DIR})
target_link_libraries(vellamorth_retainer PUBLIC vellamorth_resources ${HPDF_LIBRARY} PkgConfig::DOCUMENTS_LIBS)
