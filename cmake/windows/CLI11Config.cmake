# CLI11 for the cross build: the headers copied by cmake/Windows.cmake.
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${TALVENOR_HEADER_ONLY_DIR}")
endif()
