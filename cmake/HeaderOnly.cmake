# talvenor_header_only_package(PACKAGE TARGET HEADER)
# makes TARGET (as PACKAGE's own config file names it, CLI11::CLI11) for a
# header-only Debian package whose HEADER (CLI/CLI.hpp) lies in /usr/include.
#
# A native build takes the package's config file. That file names /usr/include,
# which in a cross build (Windows, the page) would put the build machine's C library
# headers before the target's own; such a build gets a folder of its own holding
# only a link to the package's headers (the top folder of HEADER, CLI/), and TARGET
# puts that folder on the include path. Used by the windows, windows32 and wasm builds.
function(talvenor_header_only_package package target header)
  if(TARGET ${target})
    return()
  endif()
  if(NOT CMAKE_CROSSCOMPILING)
    find_package(${package} CONFIG REQUIRED)
    return()
  endif()
  string(REGEX MATCH "^[^/]+" top ${header})
  find_path(TALVENOR_${package}_HEADERS ${header} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(dir ${CMAKE_BINARY_DIR}/header-only/${package})
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${TALVENOR_${package}_HEADERS}/${top} ${dir}/${top} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${dir})
endfunction()
