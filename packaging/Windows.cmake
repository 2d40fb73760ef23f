# The Windows installer, made by CPack's NSIS generator (makensis from Debian's nsis):
# talvenor-<version>-win64.exe puts the programs and the request key setting into
# one Talvenor folder under Program Files, with a Start-menu folder, an uninstaller
# and the Add/Remove Programs entry. Included by cmake/Packaging.cmake before CPack,
# after every subproject, so that if(TARGET talvenor) sees the request tool when the
# build has it.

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
