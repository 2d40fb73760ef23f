# nlohmann-json for the cross build: the headers copied by cmake/Windows.cmake.
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${TALVENOR_HEADER_ONLY_DIR}")
endif()
