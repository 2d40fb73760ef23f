# What makes the Debian package follow Debian's conventions: the extended
# description, the copyright file and changelog under share/doc/talvenor, gzipped
# manual pages for the programs, the AppStream metadata, and the recommendation
# of xdg-utils. Included by cmake/Packaging.cmake before CPack, so the CPACK_*
# settings here reach the package.

set(_pkg_src ${PROJECT_SOURCE_DIR}/packaging)
set(_pkg_out ${CMAKE_BINARY_DIR}/packaging)
set(_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})

# The project has no web site yet: talvenor.invalid is the placeholder domain
# that the maintainer address uses too (TALVENOR_HOMEPAGE, cmake/Packaging.cmake).
# A release sets the real addresses.
set(TALVENOR_APPSTREAM_ID invalid.talvenor.talvenor)
set(TALVENOR_SCREENSHOT_URL ""
    CACHE STRING "Where software centres fetch the screenshot of the request dialog (docs/request-dialog.png); none until it is published")

# A software centre shows the home page as a link and fetches the screenshot, so the
# metadata names each only at a real address: neither when it is empty or under a
# domain reserved never to resolve (RFC 2606, RFC 6761), as the placeholder is.
function(_talvenor_real_address url out)
  set(real FALSE)
  if(url MATCHES "^https?://([^/:?#]+)")
    string(TOLOWER "${CMAKE_MATCH_1}" host)
    if(NOT host MATCHES "(^|\\.)(invalid|test|example|localhost|example\\.com|example\\.net|example\\.org)\\.?$")
      set(real TRUE)
    endif()
  endif()
  set(${out} ${real} PARENT_SCOPE)
endfunction()
set(TALVENOR_METAINFO_LINKS "")
_talvenor_real_address("${TALVENOR_HOMEPAGE}" _homepage_real)
if(_homepage_real)
  string(APPEND TALVENOR_METAINFO_LINKS "  <url type=\"homepage\">${TALVENOR_HOMEPAGE}</url>\n")
endif()
_talvenor_real_address("${TALVENOR_SCREENSHOT_URL}" _screenshot_real)
if(_screenshot_real)
  string(APPEND TALVENOR_METAINFO_LINKS
         "  <screenshots>\n"
         "    <screenshot type=\"default\">\n"
         "      <caption>The request dialog</caption>\n"
         "      <image type=\"source\">${TALVENOR_SCREENSHOT_URL}</image>\n"
         "    </screenshot>\n"
         "  </screenshots>\n")
endif()

file(READ ${_pkg_src}/description.txt CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TALVENOR_HOMEPAGE}")
# The tool opens the folder of the written request through xdg-open; without it
# the folder silently stays closed, while the request itself is still written.
# Qt's own catalogues put its standard dialog parts (the save dialog's buttons, a
# message box's OK) into the desktop's language; without them they stay English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")

find_program(TALVENOR_GZIP gzip REQUIRED)

# -9n: the compression lintian asks for, without a time stamp or name inside, so
# the same sources give the same bytes.
function(_talvenor_gzip input output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${TALVENOR_GZIP} -9n -c ${input} > ${output}
    DEPENDS ${input}
    VERBATIM)
endfunction()

# The program's version is fixed by its version block; the Debian revision counts
# changes of the package alone (such as a new manual page), so the package is a
# non-native one and its changelog is changelog.Debian.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(TALVENOR_DEB_VERSION ${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
install(FILES ${_pkg_src}/copyright DESTINATION ${_doc_dir})

# What only the Debian package holds: changelog.Debian and the lintian override
# (what lintian would say about the package that does not apply to it, with the
# reasons, so that a packager running lintian sees nothing). Neither is installed,
# so a `cmake --install` prefix and the RPM hold neither; they are laid out under
# debian-only/ as below /usr, and only CPack's DEB generator adds that folder to
# its package (cpack-generators.cmake.in, read by cpack for each generator).
set(TALVENOR_DEBIAN_ONLY_DIR ${_pkg_out}/debian-only)
file(MAKE_DIRECTORY ${TALVENOR_DEBIAN_ONLY_DIR}/${_doc_dir})
configure_file(${_pkg_src}/changelog ${_pkg_out}/changelog.Debian @ONLY)
_talvenor_gzip(${_pkg_out}/changelog.Debian ${TALVENOR_DEBIAN_ONLY_DIR}/${_doc_dir}/changelog.Debian.gz)
set(_pkg_files ${TALVENOR_DEBIAN_ONLY_DIR}/${_doc_dir}/changelog.Debian.gz)
configure_file(${_pkg_src}/lintian-overrides
               ${TALVENOR_DEBIAN_ONLY_DIR}/${CMAKE_INSTALL_DATADIR}/lintian/overrides/${CPACK_PACKAGE_NAME} COPYONLY)
configure_file(${_pkg_src}/cpack-generators.cmake.in ${_pkg_out}/cpack-generators.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${_pkg_out}/cpack-generators.cmake)

# The manual pages are written by hand, as manual pages are; their date is the
# build's (SOURCE_DATE_EPOCH where it is set, so that a rebuild gives the same bytes).
string(TIMESTAMP TALVENOR_MAN_DATE "%Y-%m-%d" UTC)
set(_man_pages talvenor-read talvenor-request)
if(TALVENOR_BUILD_UI)
  list(APPEND _man_pages talvenor)
endif()
set(_man_built)
foreach(_page IN LISTS _man_pages)
  configure_file(${_pkg_src}/${_page}.1.in ${_pkg_out}/${_page}.1 @ONLY)
  _talvenor_gzip(${_pkg_out}/${_page}.1 ${_pkg_out}/${_page}.1.gz)
  list(APPEND _pkg_files ${_pkg_out}/${_page}.1.gz)
  list(APPEND _man_built ${_pkg_out}/${_page}.1)
  install(FILES ${_pkg_out}/${_page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

if(TALVENOR_BUILD_UI)
  string(REPLACE "." "-" TALVENOR_RELEASE_DATE "${TALVENOR_VERSION_TEXT}")
  set(TALVENOR_METAINFO ${_pkg_out}/${TALVENOR_APPSTREAM_ID}.metainfo.xml)
  configure_file(${_pkg_src}/talvenor.metainfo.xml.in ${TALVENOR_METAINFO} @ONLY)
  install(FILES ${TALVENOR_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

add_custom_target(talvenor_package_files ALL DEPENDS ${_pkg_files})

if(TALVENOR_BUILD_TESTS)
  # mandoc's lint says nothing about any page, style notes included.
  find_program(TALVENOR_MANDOC mandoc REQUIRED)
  add_test(NAME manual_pages_lint
    COMMAND sh -c "out=$(\"$0\" -T lint -W all \"$@\" 2>&1); printf '%s' \"$out\"; test -z \"$out\""
            ${TALVENOR_MANDOC} ${_man_built})
  find_program(TALVENOR_APPSTREAMCLI appstreamcli)
  find_program(TALVENOR_LINTIAN lintian)
  find_program(TALVENOR_HARDENING_CHECK hardening-check)
  if(TALVENOR_BUILD_UI)
    # The metadata as built; the package test below validates the installed tree.
    add_test(NAME metainfo_valid
      COMMAND bash ${_pkg_src}/check-metainfo.sh ${TALVENOR_APPSTREAMCLI} ${TALVENOR_METAINFO})
  endif()
  # The build tree installed into a prefix of its own, as `cmake --install` does for
  # a user.
  add_test(NAME install_tree
    COMMAND bash ${_pkg_src}/check-install.sh ${CMAKE_BINARY_DIR} ${_pkg_out}/test-install)
  # Builds the package from this build tree and checks it; a package of a
  # sanitizer build is not one that ships, so that build leaves it out.
  if(NOT TALVENOR_SANITIZE)
    add_test(NAME debian_package
      COMMAND bash ${_pkg_src}/check-package.sh ${CMAKE_BINARY_DIR} ${_pkg_out}/test-package
              ${TALVENOR_LINTIAN} ${TALVENOR_APPSTREAMCLI} ${TALVENOR_HARDENING_CHECK} ${CMAKE_CXX_COMPILER})
    set_tests_properties(debian_package PROPERTIES TIMEOUT 1800)
  endif()
endif()
