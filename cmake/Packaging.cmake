# On Linux a Debian package holding everything `cmake --install` installs: the
# request tool, the reader, the request key setting, the desktop entry and the icon,
# with the documentation and metadata that Debian's conventions ask for
# (packaging/Debian.cmake), and an RPM package of the same files
# (packaging/Rpm.cmake). The Windows build makes an installer and an MSI package of
# the same contents instead (packaging/Windows.cmake).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talvenor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Licence key request tool for QZ, and the reader of its request files")
set(CPACK_PACKAGE_CONTACT "Talvenor maintainers <maintainers@talvenor.invalid>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Qt and C++ run-time libraries become dependencies as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# One package with every install component, whichever subproject declared it.
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_STRIP_FILES ON)
# The project has no web site yet: talvenor.invalid is the placeholder domain that
# the maintainer address uses too. A release sets the real address.
set(TALVENOR_HOMEPAGE "https://talvenor.invalid/" CACHE STRING "Home page named by the package metadata and the signatures")
# The Debian and RPM packages are made from a native Linux build.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING)
  include(${PROJECT_SOURCE_DIR}/packaging/Debian.cmake)
  include(${PROJECT_SOURCE_DIR}/packaging/Rpm.cmake)
elseif(WIN32)
  include(${PROJECT_SOURCE_DIR}/packaging/Windows.cmake)
endif()
include(CPack)
