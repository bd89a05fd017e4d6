# The documents library above the store: the export view, money and markup, the HTML invoice, the
# month CSV, the PDF invoice and the export operations. Its PDF writer alone uses libharu (no
# pkg-config file in Debian), HarfBuzz's subsetter, and libpng and zlib (logo images); the amount
# font it embeds comes from the resources library (cmake/Resources.cmake). Only what links this
# library is built with VELLAMORTH_DOCUMENTS_LIBRARY, which its headers require
# (retainer/documents/library.hpp): the store cannot include them.
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
find_library(HPDF_LIBRARY hpdf REQUIRED)
pkg_check_modules(DOCUMENTS_LIBS REQUIRED IMPORTED_TARGET harfbuzz-subset libpng zlib)

vellamorth_layer(vellamorth_documents src/retainer/documents vellamorth_retainer vellamorth_resources ${HPDF_LIBRARY}
                 PkgConfig::DOCUMENTS_LIBS)
target_include_directories(vellamorth_documents SYSTEM PRIVATE ${HPDF_INCLUDE_DIR})
target_compile_definitions(vellamorth_documents PUBLIC VELLAMORTH_DOCUMENTS_LIBRARY)
