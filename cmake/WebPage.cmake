# The reader's page, talvenor-read.html: a WebAssembly build of this source tree with
# Debian's Emscripten (as the preset wasm makes it) into page/, installed beside the
# request key setting (share/talvenor/ on Linux, the program folder on Windows).
# TALVENOR_PAGE names the made page for the packages and the browser test.
# The sanitizer and fuzzing builds test the native code only: the page they would make
# is the ci build's, byte for byte.
if(TALVENOR_SANITIZE OR TALVENOR_BUILD_FUZZ)
  set(_page_default OFF)
else()
  set(_page_default ON)
endif()
option(TALVENOR_BUILD_PAGE "Build talvenor-read.html with Emscripten" ${_page_default})
set(TALVENOR_EMSCRIPTEN_TOOLCHAIN /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
    CACHE FILEPATH "Emscripten's CMake toolchain file")
find_program(TALVENOR_EMXX em++)
if(TALVENOR_BUILD_PAGE AND TALVENOR_EMXX AND EXISTS ${TALVENOR_EMSCRIPTEN_TOOLCHAIN})
  include(ExternalProject)
  set(TALVENOR_PAGE ${CMAKE_BINARY_DIR}/page/bin/talvenor-read.html)
  ExternalProject_Add(talvenor_page
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/page
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${TALVENOR_EMSCRIPTEN_TOOLCHAIN} -DCMAKE_BUILD_TYPE=MinSizeRel
               -DTALVENOR_WERROR=${TALVENOR_WERROR} -DTALVENOR_BUILD_UI=OFF -DTALVENOR_BUILD_TESTS=OFF
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${TALVENOR_PAGE}
    USES_TERMINAL_BUILD ON)
  if(DEFINED TALVENOR_INSTALL_KEY_DIR)
    install(FILES ${TALVENOR_PAGE} DESTINATION ${TALVENOR_INSTALL_KEY_DIR})
  else()
    install(FILES ${TALVENOR_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/talvenor)
  endif()
elseif(TALVENOR_BUILD_PAGE)
  message(STATUS "talvenor-read.html is not built: Emscripten's em++ and toolchain file are missing "
                 "(Debian package emscripten)")
endif()
