# The PDF writer of the invoice documents: libharu (no pkg-config file in Debian), HarfBuzz's
# subsetter, libpng and zlib (logo images), and the amount font (DejaVu Sans) included in the binary at build time.
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
find_library(HPDF_LIBRARY hpdf REQUIRED)
pkg_check_modules(DOCUMENTS_LIBS REQUIRED IMPORTED_TARGET harfbuzz-subset libpng zlib)

set(VELLAMORTH_AMOUNT_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    CACHE FILEPATH "The TrueType font of the amounts on PDF invoices (fonts-dejavu-core)")
if(NOT EXISTS ${VELLAMORTH_AMOUNT_FONT})
  message(FATAL_ERROR "The amount font ${VELLAMORTH_AMOUNT_FONT} is missing: install fonts-dejavu-core")
endif()
set(documents_gen ${PROJECT_BINARY_DIR}/generated/documents)
configure_file(${PROJECT_SOURCE_DIR}/cmake/amount_font.cpp.in ${documents_gen}/amount_font.cpp @ONLY)
set_source_files_properties(${documents_gen}/amount_font.cpp PROPERTIES OBJECT_DEPENDS ${VELLAMORTH_AMOUNT_FONT})

target_sources(vellamorth_retainer PRIVATE ${documents_gen}/amount_font.cpp)
target_include_directories(vellamorth_retainer SYSTEM PRIVATE ${HPDF_INCLUDE_DIR})
target_link_libraries(vellamorth_retainer PUBLIC ${HPDF_LIBRARY} PkgConfig::DOCUMENTS_LIBS)
