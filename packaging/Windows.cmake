# The Windows installer, made by CPack's NSIS generator (makensis from Debian's nsis):
# talvenor-<version>-win64.exe (64-bit build) or -win32.exe (32-bit build) puts the
# programs and the request key setting into one Talvenor folder under Program Files,
# with a Start-menu folder, an uninstaller and the Add/Remove Programs entry. Included by cmake/Packaging.cmake before CPack,
# after every subproject, so that if(TARGET talvenor) sees the request tool when the
# build has it.

# The programs shipped for Windows, in the installers and signed; a new program is
# one more name here (the MSI and the signing take it from this list).
set(TALVENOR_WINDOWS_PROGRAMS talvenor talvenor-read talvenor-request)
set(TALVENOR_SIGN_NAME Talvenor)

# Both widths may be installed side by side on 64-bit Windows, each in its own
# Program Files: each width's Add/Remove Programs entry, Start-menu folder and
# shortcut carry the width in their name, so that an administrator tells them apart
# and removing one leaves the other's.
set(TALVENOR_WINDOWS_PRODUCT "Talvenor (${TALVENOR_WINDOWS_BITS}-bit)")

# The MSI's upgrade codes, fixed for good: every version of the package carries its
# width's code. The x86 package is a product of its own, beside the x64 one: its
# own code, derived from that one, so that the upgrade rules find only packages of
# its width. The product code and the components' codes follow from it by name, so
# the same sources give the same package.
set(TALVENOR_MSI_UPGRADE_CODE 6C1E5B0A-3D7F-4E92-A8B4-1F0C9D2E7A35)
if(NOT TALVENOR_WINDOWS_BITS EQUAL 64)
  string(UUID TALVENOR_MSI_UPGRADE_CODE NAMESPACE ${TALVENOR_MSI_UPGRADE_CODE} NAME "upgrade x86" TYPE SHA1 UPPER)
endif()
# The upgrade code as Windows Installer keeps it in the registry (each of the first
# three groups reversed, then each byte's two digits swapped), for the NSIS
# installer's look for an MSI installation of its width.
function(_talvenor_reversed out text)
  string(LENGTH ${text} length)
  set(reversed)
  foreach(at RANGE 0 ${length})
    if(at LESS length)
      string(SUBSTRING ${text} ${at} 1 character)
      string(PREPEND reversed ${character})
    endif()
  endforeach()
  set(${out} ${reversed} PARENT_SCOPE)
endfunction()
string(REPLACE "-" "" _code ${TALVENOR_MSI_UPGRADE_CODE})
set(TALVENOR_MSI_UPGRADE_CODE_PACKED)
foreach(_part_at IN ITEMS 0:8 8:4 12:4 16:2 18:2 20:2 22:2 24:2 26:2 28:2 30:2)
  string(REPLACE ":" ";" _part_at ${_part_at})
  list(GET _part_at 0 _start)
  list(GET _part_at 1 _length)
  string(SUBSTRING ${_code} ${_start} ${_length} _part)
  _talvenor_reversed(_part ${_part})
  string(APPEND TALVENOR_MSI_UPGRADE_CODE_PACKED ${_part})
endforeach()

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_VENDOR Talvenor)
set(CPACK_PACKAGE_FILE_NAME ${TALVENOR_INSTALLER_NAME})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Talvenor)
# The key of the uninstall entry (HKLM\Software\Microsoft\Windows\CurrentVersion\
# Uninstall\Talvenor), without the version CPack would append, so that a newer
# installer finds and replaces an older installation.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Talvenor)
# The name of the installer, its Start-menu folder and its entry. The entry's key
# stays Talvenor in both widths (each in its own registry view), so that an
# installation of an earlier release is still found and replaced.
set(CPACK_NSIS_PACKAGE_NAME ${TALVENOR_WINDOWS_PRODUCT})
set(CPACK_NSIS_DISPLAY_NAME ${TALVENOR_WINDOWS_PRODUCT})
# The entry's DisplayVersion: the version text the programs show (--version, the
# version block), as in the MSI's entry.
set(CPACK_PACKAGE_VERSION ${TALVENOR_VERSION_TEXT})
# The installer has the programs' width (makensis' amd64-unicode or x86-unicode
# stubs), so it writes the registry view that Windows gives programs of that width:
# the 64-bit one, or the 32-bit one (Wow6432Node) on 64-bit Windows. The 64-bit
# programs go to $PROGRAMFILES64, the real Program Files; the 32-bit ones to
# $PROGRAMFILES, which is Program Files (x86) on 64-bit Windows and Program Files on
# 32-bit Windows. The target must be the script's first statement: makensis fixes
# what the folder constants mean for the target in force where the script starts,
# and CPack's script names $PROGRAMFILES64 (InstallDir) before the place it gives
# CPACK_NSIS_DEFINES, so a Target there made the 64-bit stub read $PROGRAMFILES64 as
# Program Files (x86). CPack's own template, with the Target put first, is made here
# and found through CPACK_MODULE_PATH.
if(TALVENOR_WINDOWS_BITS EQUAL 64)
  set(_nsis_target amd64-unicode)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
else()
  set(_nsis_target x86-unicode)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
endif()
set(_nsis_template_dir ${CMAKE_BINARY_DIR}/packaging/nsis)
file(READ ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in _nsis_template)
string(FIND "${_nsis_template}" "\n" _first_line_end)
string(SUBSTRING "${_nsis_template}" 0 ${_first_line_end} _nsis_first_line)
string(SUBSTRING "${_nsis_template}" ${_first_line_end} -1 _nsis_rest)
# Written as it is: CPack fills in its @...@ names itself.
set(_nsis_template "${_nsis_first_line}\n; The installer's width first (packaging/Windows.cmake).\nTarget ${_nsis_target}${_nsis_rest}")
# An MSI installation of this width (Windows Installer lists its products by upgrade
# code, in the native registry view; on 32-bit Windows the 64-bit view is the one
# view) goes into the same folder and has an entry of its own: the installer
# refuses to go over it, before anything is changed, rather than leave two entries
# over one set of files.
set(_nsis_over_msi [=[Function .onInit
  ClearErrors
  SetRegView 64
  EnumRegValue $0 HKLM "Software\Classes\Installer\UpgradeCodes\@TALVENOR_MSI_UPGRADE_CODE_PACKED@" 0
  SetRegView default
  IfErrors talvenor_no_msi
  StrCmp $0 "" talvenor_no_msi
  MessageBox MB_OK|MB_ICONSTOP "@TALVENOR_WINDOWS_PRODUCT@ is installed from its MSI package. Remove that installation (Apps and Features, or msiexec /x) before running this installer." /SD IDOK
  Abort
talvenor_no_msi:
]=])
string(CONFIGURE "${_nsis_over_msi}" _nsis_over_msi @ONLY)
string(REPLACE "Function .onInit\n" "${_nsis_over_msi}" _nsis_template "${_nsis_template}")
if(NOT _nsis_template MATCHES "talvenor_no_msi")
  message(FATAL_ERROR "CPack's NSIS template has no .onInit function to add the look for an MSI installation to")
endif()
set(_nsis_written)
if(EXISTS ${_nsis_template_dir}/NSIS.template.in)
  file(READ ${_nsis_template_dir}/NSIS.template.in _nsis_written)
endif()
if(NOT _nsis_written STREQUAL _nsis_template)
  file(WRITE ${_nsis_template_dir}/NSIS.template.in "${_nsis_template}")
endif()
list(PREPEND CPACK_MODULE_PATH ${_nsis_template_dir})
# GetSize, for the installation's size in the Add/Remove Programs entry.
set(CPACK_NSIS_DEFINES "!include FileFunc.nsh")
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

# The Start-menu folder "Talvenor (64-bit)" ("(32-bit)") always holds the uninstaller's shortcut; the
# request tool adds its own and becomes the icon of the Add/Remove Programs entry.
# The reader and talvenor-request are console programs and get no shortcut.
# Without the tool, the entry shows the uninstaller's icon, which is the installer's.
if(TARGET talvenor)
  set(CPACK_PACKAGE_EXECUTABLES talvenor ${TALVENOR_WINDOWS_PRODUCT})
  # The programs lie in the installation folder itself, not in a bin\ below it.
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
  set(CPACK_NSIS_INSTALLED_ICON_NAME talvenor.exe)
else()
  set(CPACK_NSIS_INSTALLED_ICON_NAME Uninstall.exe)
endif()

# The Add/Remove Programs entry as Windows reads it: CPack writes NoModify and
# NoRepair as texts, which become the DWORDs Windows expects here; the installation
# folder; the size in KiB of what was installed. DisplayIcon, DisplayVersion and
# Publisher come from CPack. (Single quotes: see below.)
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [=[
  WriteRegDWORD SHCTX 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvenor' 'NoModify' 1
  WriteRegDWORD SHCTX 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvenor' 'NoRepair' 1
  WriteRegStr SHCTX 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvenor' 'InstallLocation' '$INSTDIR'
  ${GetSize} '$INSTDIR' '/S=0K' $0 $1 $2
  IntFmt $0 '0x%08X' $0
  WriteRegDWORD SHCTX 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvenor' 'EstimatedSize' $0
]=])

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
  list(APPEND _msi_files request.key talvenor-json.schema.json)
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
  set_tests_properties(windows_msi_package PROPERTIES FIXTURES_SETUP windows_msi TIMEOUT 900)
  add_test(NAME windows_msi
           COMMAND ${_tests}/msi_test.sh ${TALVENOR_MSI} ${PROJECT_SOURCE_DIR}/res/request.key
                   "talvenor-read ${TALVENOR_VERSION_TEXT}" "${_msi_files}" ${_with_tool} ${TALVENOR_WINDOWS_BITS})
  talvenor_with_wine_template(windows_msi)
  set_tests_properties(windows_msi PROPERTIES FIXTURES_REQUIRED "windows_msi;wine_prefix" TIMEOUT 1800)

  # The upgrade rules: packages of a second build of the day, a later and an
  # earlier release, made from this build's staged installation and source.
  set(_versions_dir ${CMAKE_BINARY_DIR}/packaging/msi/versions)
  add_test(NAME windows_msi_versions_package
           COMMAND ${CMAKE_COMMAND} -DWIXL=${TALVENOR_WIXL} -DARCH=${TALVENOR_MSI_ARCH}
                   -DSTAGE=${CMAKE_BINARY_DIR}/packaging/msi/stage -DSOURCE=${CMAKE_BINARY_DIR}/packaging/msi/talvenor.wxs
                   -DUPGRADE_CODE=${TALVENOR_MSI_UPGRADE_CODE} -DOUT=${_versions_dir}
                   "-DVERSIONS=2009.4.4.1=2009.04.04.1;2048.1.1.0=2048.01.01;2009.4.3.0=2009.04.03"
                   -DWIXL_SCRIPT=${PROJECT_SOURCE_DIR}/packaging/msi-wixl.cmake -P ${_tests}/msi-versions.cmake
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging/msi)
  set_tests_properties(windows_msi_versions_package PROPERTIES FIXTURES_REQUIRED windows_msi
                       FIXTURES_SETUP windows_msi_versions TIMEOUT 900)
  add_test(NAME windows_msi_upgrade
           COMMAND ${_tests}/msi_upgrade_test.sh ${TALVENOR_WINDOWS_BITS} ${TALVENOR_VERSION_TEXT} ${TALVENOR_MSI}
                   ${_versions_dir}/2009.4.4.1.msi 2009.04.04.1 ${_versions_dir}/2048.1.1.0.msi 2048.01.01
                   ${_versions_dir}/2009.4.3.0.msi)
  talvenor_with_wine_template(windows_msi_upgrade)
  set_tests_properties(windows_msi_upgrade PROPERTIES FIXTURES_REQUIRED "windows_msi;windows_msi_versions;wine_prefix"
                       TIMEOUT 1800)

  # Both widths in one prefix, with the other width's packages from its own build
  # (skipped until that build has made them).
  if(TALVENOR_WINDOWS_BITS EQUAL 64)
    set(_other_bits 32)
    set(_other_preset windows32)
  else()
    set(_other_bits 64)
    set(_other_preset windows)
  endif()
  set(TALVENOR_OTHER_WINDOWS_BUILD_DIR ${PROJECT_SOURCE_DIR}/build/${_other_preset} CACHE PATH
      "Build of the other Windows width whose packages the side-by-side test installs")
  set(_other_name ${PROJECT_NAME}-${PROJECT_VERSION}-win${_other_bits})
  add_test(NAME windows_side_by_side
           COMMAND ${_tests}/side_by_side_test.sh ${TALVENOR_WINDOWS_BITS}
                   ${CMAKE_BINARY_DIR}/${TALVENOR_INSTALLER_NAME}.exe ${TALVENOR_MSI}
                   ${TALVENOR_OTHER_WINDOWS_BUILD_DIR}/${_other_name}.exe ${TALVENOR_OTHER_WINDOWS_BUILD_DIR}/${_other_name}.msi
                   ${TALVENOR_VERSION_TEXT})
  talvenor_with_wine_template(windows_side_by_side)
  set_tests_properties(windows_side_by_side PROPERTIES FIXTURES_REQUIRED "windows_msi;windows_installer;wine_prefix"
                       SKIP_RETURN_CODE 77 TIMEOUT 1800)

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
