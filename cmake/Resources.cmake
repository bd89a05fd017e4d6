# The embedded resources that more than one layer uses: the application icons (the shell sets
# them on its windows, the installer writes the large one into the user's icon theme) and the
# amount font of the PDF invoices.
pkg_check_modules(RESOURCES_BROTLI REQUIRED IMPORTED_TARGET libbrotlienc)

# The asset embedder (a build tool; the shell also uses it for the page's files).
add_executable(embed_assets ${PROJECT_SOURCE_DIR}/tools/embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE PkgConfig::RESOURCES_BROTLI)

set(resources_gen ${PROJECT_BINARY_DIR}/generated/resources)
set(icon_128 ${PROJECT_SOURCE_DIR}/resources/icons/app_icon_128.png)
set(icon_32 ${PROJECT_SOURCE_DIR}/resources/icons/app_icon_32.png)
add_custom_command(
  OUTPUT ${resources_gen}/icons.cpp
  COMMAND embed_assets icons ${resources_gen}/icons.cpp ${icon_128} ${icon_32}
  DEPENDS embed_assets ${icon_128} ${icon_32}
  COMMENT "Embedding the application icons"
  VERBATIM)

# The amount font, DejaVu Sans from fonts-dejavu-core, taken into the object file as it is built.
set(VELLAMORTH_AMOUNT_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    CACHE FILEPATH "The TrueType font of the amounts on PDF invoices (fonts-dejavu-core)")
if(NOT EXISTS ${VELLAMORTH_AMOUNT_FONT})
  message(FATAL_ERROR "The amount font ${VELLAMORTH_AMOUNT_FONT} is missing: install fonts-dejavu-core")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/resources_amount_font.cpp.in ${resources_gen}/amount_font.cpp @ONLY)
set_source_files_properties(${resources_gen}/amount_font.cpp PROPERTIES OBJECT_DEPENDS ${VELLAMORTH_AMOUNT_FONT})

add_library(vellamorth_resources STATIC ${resources_gen}/icons.cpp ${resources_gen}/amount_font.cpp)
target_include_directories(vellamorth_resources PUBLIC ${PROJECT_SOURCE_DIR}/src)
