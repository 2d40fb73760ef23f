# The desk's script (page/desk/: the mail intake, the table of requests, the history
# kept in the browser), bundled with its npm packages (postal-mime, fflate) by esbuild
# into one file for the page to inline; TALVENOR_DESK_SCRIPT names it. The packages
# come from page/desk/package-lock.json (npm ci --prefix page/desk, which
# scripts/install-deps.sh runs); the build reads only that folder, with no network.
find_program(TALVENOR_NODE NAMES node nodejs NO_CMAKE_FIND_ROOT_PATH)
set(_desk ${PROJECT_SOURCE_DIR}/page/desk)
if(TALVENOR_NODE AND EXISTS ${_desk}/node_modules/esbuild/package.json)
  file(GLOB _desk_sources CONFIGURE_DEPENDS ${_desk}/*.js ${_desk}/*.css)
  set(TALVENOR_DESK_SCRIPT ${CMAKE_BINARY_DIR}/desk/talvenor-desk.js)
  add_custom_command(
    OUTPUT ${TALVENOR_DESK_SCRIPT}
    COMMAND ${TALVENOR_NODE} ${_desk}/build.js ${TALVENOR_DESK_SCRIPT}
    DEPENDS ${_desk_sources} ${_desk}/package-lock.json
    COMMENT "talvenor-desk.js: the desk's modules and their packages in one script"
    VERBATIM)
  add_custom_target(talvenor_desk ALL DEPENDS ${TALVENOR_DESK_SCRIPT})
else()
  message(STATUS "The desk's script is not built: it needs node and the packages of page/desk/package-lock.json "
                 "(npm ci --prefix page/desk)")
endif()
