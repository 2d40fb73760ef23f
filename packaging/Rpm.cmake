# The RPM package, made by CPack's RPM generator (`cpack -G RPM`, rpmbuild from
# Debian's rpm) from the same installation as the Debian package: the same files
# under /usr, the dependencies in Fedora's names, the changelog and the licence.
# Included by cmake/Packaging.cmake after packaging/Debian.cmake, whose manual
# pages and copyright file it ships as they are; what only the Debian package
# holds (changelog.Debian, the lintian override) it leaves out.

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_URL "${TALVENOR_HOMEPAGE}")
set(CPACK_RPM_PACKAGE_VENDOR Talvenor)
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
# SPDX names of what packaging/copyright says: our own code, and the two
# header-only libraries built into talvenor-read.
set(CPACK_RPM_PACKAGE_LICENSE "LicenseRef-Proprietary AND BSD-3-Clause AND MIT")
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
# rpmbuild adds the shared libraries' sonames by itself; Qt 6 Widgets is named
# as Fedora's package too, as the Debian package names Debian's.
set(CPACK_RPM_PACKAGE_REQUIRES "qt6-qtbase-gui")
set(CPACK_RPM_PACKAGE_ARCHITECTURE x86_64)
# CPack has no variable for the packager or weak dependencies; the preamble takes
# the tags as they are. rpmbuild's build-id links under /usr/lib/.build-id are left out, so that the
# package holds the same files as the Debian one.
set(CPACK_RPM_SPEC_MORE_DEFINE "Packager: ${CPACK_PACKAGE_CONTACT}\nRecommends: xdg-utils\nRecommends: qt6-qttranslations\n%define _build_id_links none")
# Folders that the system's packages own (filesystem, hicolor-icon-theme) stay theirs.
list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/share/applications /usr/share/icons /usr/share/icons/hicolor /usr/share/metainfo
  /usr/share/man /usr/share/man/man1)
foreach(size 16 32 48 64 128 256)
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/icons/hicolor/${size}x${size} /usr/share/icons/hicolor/${size}x${size}/apps)
endforeach()
set(CPACK_RPM_USER_FILELIST "%license /usr/share/doc/${CPACK_PACKAGE_NAME}/copyright")

set(TALVENOR_RPM_VERSION ${CPACK_PACKAGE_VERSION}-${CPACK_RPM_PACKAGE_RELEASE})
configure_file(${_pkg_src}/changelog.rpm.in ${_pkg_out}/changelog.rpm @ONLY)
set(CPACK_RPM_CHANGELOG_FILE ${_pkg_out}/changelog.rpm)

# The programs the package test expects in /usr/bin; a new program is one more name.
set(TALVENOR_RPM_PROGRAMS talvenor-read talvenor-request)
if(TALVENOR_BUILD_UI)
  list(APPEND TALVENOR_RPM_PROGRAMS talvenor)
endif()

if(TALVENOR_BUILD_TESTS AND NOT TALVENOR_SANITIZE)
  find_program(TALVENOR_RPMLINT rpmlint)
  find_program(TALVENOR_RPM rpm)
  list(JOIN TALVENOR_RPM_PROGRAMS " " _rpm_programs)
  add_test(NAME rpm_package
    COMMAND bash ${_pkg_src}/check-rpm.sh ${CMAKE_BINARY_DIR} ${_pkg_out}/test-rpm
            ${PROJECT_SOURCE_DIR}/res/request.key ${TALVENOR_RPMLINT} ${_pkg_src}/rpmlint.toml "${_rpm_programs}")
  # The .deb the other test builds is the reference for the file list; both run
  # CPack on one build tree, so never at the same time.
  set_tests_properties(rpm_package PROPERTIES TIMEOUT 1800 RESOURCE_LOCK cpack_linux)
  set_tests_properties(debian_package PROPERTIES RESOURCE_LOCK cpack_linux)
endif()
