# The Windows installer, made by CPack's NSIS generator (makensis from Debian's nsis):
# talvenor-<version>-win64.exe puts the programs and the request key setting into
# one Talvenor folder under Program Files, with a Start-menu folder, an uninstaller
# and the Add/Remove Programs entry. Included by cmake/Packaging.cmake before CPack,
# after every subproject, so that if(TARGET talvenor) sees the request tool when the
# build has it.

# The programs shipped for Windows, in the installers and signed; a new program is
# one more name here (the MSI and the signing take it from this list).
set(TALVENOR_WINDOWS_PROGRAMS talvenor talvenor-read talvenor-request)
set(TALVENOR_SIGN_NAME Talvenor)

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_VENDOR Talvenor)
set(CPACK_PACKAGE_FILE_NAME ${TALVENOR_INSTALLER_NAME})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Talvenor)
# The key of the uninstall entry (HKLM\Software\Microsoft\Windows\CurrentVersion\
# Uninstall\Talvenor), without the version CPack would append, so that a newer
# installer finds and replaces an older installation.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Talvenor)
set(CPACK_NSIS_PACKAGE_NAME Talvenor)
set(CPACK_NSIS_DISPLAY_NAME Talvenor)
# The programs are 64-bit, and so is the installer (makensis' amd64-unicode stubs):
# it writes the 64-bit registry view, and $PROGRAMFILES64 is the real Program Files.
# A 32-bit installer could not even be started on the build machine's Wine.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# Windows has no /usr: the installation folder is the root of what is installed.
set(CPACK_PACKAGING_INSTALL_PREFIX "")
set(CPACK_NSIS_MUI_ICON ${TALVENOR_INSTALLER_ICON})
set(CPACK_NSIS_MUI_UNIICON ${TALVENOR_INSTALLER_ICON})
# An installation already there is uninstalled first (asked, unless silent).
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_CONTACT "${CPACK_PACKAGE_CONTACT}")
# The installed programs are stripped (CPACK_STRIP_FILES, cmake/Packaging.cmake)
# with the MinGW strip the cross build found.

# The Start-menu folder "Talvenor" always holds the uninstaller's shortcut; the
# request tool adds its own and becomes the icon of the Add/Remove Programs entry.
# The reader and talvenor-request are console programs and get no shortcut.
# Without the tool, the entry shows the uninstaller's icon, which is the installer's.
if(TARGET talvenor)
  set(CPACK_PACKAGE_EXECUTABLES talvenor Talvenor)
  set(CPACK_NSIS_INSTALLED_ICON_NAME talvenor.exe)
else()
  set(CPACK_NSIS_INSTALLED_ICON_NAME Uninstall.exe)
endif()

# CPack keeps the installation folder in HKLM\Software\<vendor>\<key> (both
# Talvenor) and removes that key on uninstalling, but not the vendor's key above it,
# which would stay behind empty. Both go here, before CPack's own removal, which then
# finds nothing to do. (Single quotes: CPack's configuration mangles double ones.)
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [=[
  DeleteRegKey SHCTX 'Software\Talvenor\Talvenor'
  DeleteRegKey /ifempty SHCTX 'Software\Talvenor'
]=])

# The installer's icon (16 to 256 pixels, res/CMakeLists.txt) is made by the build,
# before CPack runs.
if(TARGET talvenor_windows_icons)
  add_custom_target(talvenor_installer_icon ALL DEPENDS talvenor_windows_icons)
endif()

include(${PROJECT_SOURCE_DIR}/packaging/Signing.cmake)
include(${PROJECT_SOURCE_DIR}/packaging/Msi.cmake)

# The tests of the MSI package and of the signatures sit here, where the package's
# target is known; their scripts are in tests/windows.
if(TALVENOR_BUILD_TESTS AND TARGET talvenor_msi)
  set(_tests ${PROJECT_SOURCE_DIR}/tests/windows)
  set(_programs)
  set(_msi_files)
  foreach(program IN LISTS TALVENOR_WINDOWS_PROGRAMS)
    if(TARGET ${program})
      list(APPEND _programs $<TARGET_FILE:${program}>)
      list(APPEND _msi_files ${program}.exe)
    endif()
  endforeach()
  list(APPEND _msi_files request.key)
  if(TALVENOR_PAGE)
    list(APPEND _msi_files talvenor-read.html)
  endif()
  list(JOIN _msi_files " " _msi_files)
  if(TARGET talvenor)
    set(_with_tool 1)
  else()
    set(_with_tool 0)
  endif()

  # Made as the fixture of its test, then installed per machine, used and removed
  # with msiexec in a prefix of its own.
  add_test(NAME windows_msi_package COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target talvenor_msi)
  set_tests_properties(windows_msi_package PROPERTIES FIXTURES_SETUP windows_msi TIMEOUT 300)
  add_test(NAME windows_msi
           COMMAND ${_tests}/msi_test.sh ${TALVENOR_MSI} ${PROJECT_SOURCE_DIR}/res/request.key
                   "talvenor-read ${TALVENOR_VERSION_TEXT}" "${_msi_files}" ${_with_tool})
  set_tests_properties(windows_msi PROPERTIES FIXTURES_REQUIRED windows_msi TIMEOUT 600)

  # A second build of this source, signed with a throw-away certificate, has every
  # signature checked; this build, made without one, must have signed nothing.
  find_program(TALVENOR_TEST_OSSLSIGNCODE osslsigncode)
  if(TALVENOR_TEST_OSSLSIGNCODE AND NOT TALVENOR_SIGNING)
    add_test(NAME windows_signing
             COMMAND bash ${_tests}/signing_test.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/signing-test
                     ${CMAKE_TOOLCHAIN_FILE} ${TALVENOR_TEST_OSSLSIGNCODE}
                     ${CMAKE_BINARY_DIR}/${TALVENOR_INSTALLER_NAME}.exe ${TALVENOR_MSI} ${_programs})
    set_tests_properties(windows_signing PROPERTIES FIXTURES_REQUIRED "windows_msi;windows_installer" TIMEOUT 1800)
  endif()
endif()
