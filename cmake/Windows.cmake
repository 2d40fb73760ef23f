# Settings of the Windows cross build (see cmake/mingw-w64-x86_64.cmake).

# The C and C++ run-times and winpthread are linked in, so that the programs import
# nothing but Windows' own DLLs.
add_link_options(-static)
# UTF-16 entry points (wmain) for the programs that take paths on their command line.
add_compile_definitions(UNICODE _UNICODE)

# CLI11 and nlohmann-json are header-only. Their Debian config files name /usr/include,
# which also holds the build machine's C library headers; the cross build gets a
# folder with only these two packages' headers instead.
set(TALVENOR_HEADER_ONLY_DIR ${CMAKE_BINARY_DIR}/header-only/include)
file(COPY /usr/include/CLI /usr/include/nlohmann DESTINATION ${TALVENOR_HEADER_ONLY_DIR})
set(CLI11_DIR ${PROJECT_SOURCE_DIR}/cmake/windows CACHE PATH "CLI11 for the cross build" FORCE)
set(nlohmann_json_DIR ${PROJECT_SOURCE_DIR}/cmake/windows CACHE PATH "nlohmann-json for the cross build" FORCE)

# A Windows program's folder holds everything it needs: the programs and the request
# key setting install side by side into one folder (the installer's Talvenor folder
# under Program Files), where the tool looks for the key first.
set(CMAKE_INSTALL_BINDIR .)
set(TALVENOR_INSTALL_KEY_DIR .)
# The installer's name (without .exe), given to CPack by packaging/Windows.cmake and
# used by its test.
set(TALVENOR_INSTALLER_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
