# The version of the nlohmann-json headers that the cross build uses, read from them.
file(STRINGS /usr/include/nlohmann/detail/abi_macros.hpp _talvenor_json_version
     REGEX "#define NLOHMANN_JSON_VERSION_(MAJOR|MINOR|PATCH) [0-9]+")
string(REGEX REPLACE ".*MAJOR ([0-9]+).*MINOR ([0-9]+).*PATCH ([0-9]+).*" "\\1.\\2.\\3" PACKAGE_VERSION "${_talvenor_json_version}")
string(REGEX MATCH "^[0-9]+" PACKAGE_VERSION_MAJOR "${PACKAGE_VERSION}")
if(PACKAGE_VERSION_MAJOR EQUAL PACKAGE_FIND_VERSION_MAJOR AND PACKAGE_VERSION VERSION_GREATER_EQUAL PACKAGE_FIND_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
