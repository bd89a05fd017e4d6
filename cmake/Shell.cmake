# The window program: our web-view application shell (GTK 3, WebKitGTK 4.1), the page's files
# embedded Brotli-compressed, the executable `vellamorth`, and the shell's tests and tools.
pkg_check_modules(SHELL_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 gio-unix-2.0)
pkg_check_modules(SHELL_BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)

# The shell library: every .cpp in src/shell but the context and the start-up, which go with the
# generated data.
file(GLOB shell_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/shell/*.cpp)
list(REMOVE_ITEM shell_srcs ${PROJECT_SOURCE_DIR}/src/shell/context.cpp ${PROJECT_SOURCE_DIR}/src/shell/startup.cpp)
add_library(vellamorth_shell STATIC ${shell_srcs})
target_include_directories(vellamorth_shell PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vellamorth_shell PUBLIC vellamorth_app vellamorth_platform PkgConfig::SHELL_GTK PkgConfig::SHELL_BROTLI)

# The page's build output. VELLAMORTH_PAGE_DIST names a finished one (tests with a fixture page);
# otherwise the page is built with npm whenever one of its sources changes.
set(VELLAMORTH_PAGE_DIST "" CACHE PATH "A built page to embed instead of building page/")
set(shell_gen ${PROJECT_BINARY_DIR}/generated/shell)
if(VELLAMORTH_PAGE_DIST)
  set(page_dist ${VELLAMORTH_PAGE_DIST})
  file(GLOB_RECURSE page_dist_files CONFIGURE_DEPENDS ${page_dist}/*)
  set(page_stamp ${page_dist_files})
else()
  find_program(NPM_EXECUTABLE npm REQUIRED)
  set(page_dir ${PROJECT_SOURCE_DIR}/page)
  set(page_dist ${page_dir}/dist)
  file(GLOB_RECURSE page_sources CONFIGURE_DEPENDS
       ${page_dir}/src/* ${page_dir}/public/* ${page_dir}/index.html ${page_dir}/package.json
       ${page_dir}/package-lock.json ${page_dir}/*.config.* ${page_dir}/tsconfig*.json)
  list(FILTER page_sources EXCLUDE REGEX "/node_modules/|/dist/|\\.test\\.tsx?$")
  set(page_stamp ${shell_gen}/page.stamp)
  add_custom_command(
    OUTPUT ${page_stamp}
    COMMAND sh -c "test -d node_modules || ${NPM_EXECUTABLE} ci --no-audit --no-fund --loglevel=error"
    COMMAND ${NPM_EXECUTABLE} run build --silent
    COMMAND ${CMAKE_COMMAND} -E touch ${page_stamp}
    WORKING_DIRECTORY ${page_dir}
    DEPENDS ${page_sources}
    COMMENT "Building the page (npm run build)"
    VERBATIM)
endif()

add_custom_command(
  OUTPUT ${shell_gen}/page_assets.cpp
  COMMAND embed_assets page ${shell_gen}/page_assets.cpp ${page_dist}
  DEPENDS embed_assets ${page_stamp}
  COMMENT "Embedding the page's files"
  VERBATIM)

# The generated page table and the application context built from it (the icons come from
# vellamorth_resources).
add_library(vellamorth_shell_data STATIC
            ${shell_gen}/page_assets.cpp ${PROJECT_SOURCE_DIR}/src/shell/context.cpp
            ${PROJECT_SOURCE_DIR}/src/shell/startup.cpp)
target_link_libraries(vellamorth_shell_data PUBLIC vellamorth_shell)

add_executable(vellamorth ${PROJECT_SOURCE_DIR}/src/main.cpp)
target_link_libraries(vellamorth PRIVATE vellamorth_shell_data vellamorth_shell vellamorth_app)

if(VELLAMORTH_WITH_TESTS AND NOT VELLAMORTH_FUZZ)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # The shell's parts that need no window.
  file(GLOB_RECURSE shell_test_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/shell/*.cpp)
  if(shell_test_srcs)
    add_executable(test_shell ${shell_test_srcs})
    target_include_directories(test_shell PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(test_shell PRIVATE vellamorth_shell GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(test_shell DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8")
  endif()

  # End-to-end: a driver that runs the real start-up and scripts the real page through the real
  # bridge, and a small X client that looks at and acts on the real program's window.
  pkg_check_modules(E2E_X11 REQUIRED IMPORTED_TARGET x11 xtst xdamage)
  add_executable(e2e_driver ${PROJECT_SOURCE_DIR}/tests/e2e/driver.cpp)
  target_link_libraries(e2e_driver PRIVATE vellamorth_shell_data vellamorth_shell vellamorth_app)
  # The program with WebDriver's way in, for the page's flows under tests/e2e/page/.
  add_executable(e2e_automation ${PROJECT_SOURCE_DIR}/tests/e2e/automation_app.cpp)
  target_link_libraries(e2e_automation PRIVATE vellamorth_shell_data vellamorth_shell vellamorth_app)
  add_executable(e2e_xprobe ${PROJECT_SOURCE_DIR}/tests/e2e/xprobe.cpp)
  target_link_libraries(e2e_xprobe PRIVATE PkgConfig::E2E_X11)
endif()

if(VELLAMORTH_WITH_BENCH AND NOT VELLAMORTH_FUZZ AND NOT VELLAMORTH_SANITIZE)
  # Needs a display: run it under xvfb-run (see tests/e2e/run.sh).
  add_executable(bench_bridge_roundtrip ${PROJECT_SOURCE_DIR}/bench/shell/bridge_roundtrip.cpp)
  target_link_libraries(bench_bridge_roundtrip PRIVATE vellamorth_shell_data vellamorth_shell vellamorth_app)
  add_executable(bench_startup ${PROJECT_SOURCE_DIR}/bench/shell/startup.cpp)
  target_include_directories(bench_startup PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(bench_startup PRIVATE vellamorth_shell_data vellamorth_shell vellamorth_app benchmark::benchmark)
endif()

if(NOT VELLAMORTH_WITH_PROGRAM)
  # Only the shell's library and its tests (the sanitizer builds): the page, the executable and
  # the end-to-end programs are left out of the build.
  set_target_properties(vellamorth_shell_data vellamorth PROPERTIES EXCLUDE_FROM_ALL ON)
  if(TARGET e2e_driver)
    set_target_properties(e2e_driver e2e_automation e2e_xprobe PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endif()
