# The MSI package beside the NSIS installer, for deployment by group policy or
# device management (msiexec /i talvenor-<version>-win64.msi /qn; -win32.msi from
# the 32-bit build, an x86 package): built by wixl
# (Debian's wixl, from msitools) from packaging/talvenor.wxs.in over a stripped
# installation of the build (signed when signing is set up), with the programs of
# TALVENOR_WINDOWS_PROGRAMS and request.key. `cmake --build . --target talvenor_msi`
# makes it; the Windows tests make and install it under Wine.
# Included by packaging/Windows.cmake.

find_program(TALVENOR_WIXL wixl)
if(NOT TALVENOR_WIXL)
  message(STATUS "wixl not found: no MSI package")
  return()
endif()

set(TALVENOR_MSI ${CMAKE_BINARY_DIR}/${TALVENOR_INSTALLER_NAME}.msi)
set(_msi_dir ${CMAKE_BINARY_DIR}/packaging/msi)
set(_msi_stage ${_msi_dir}/stage)

# The upgrade codes and the product's name per width are set in
# packaging/Windows.cmake, which the NSIS installer needs as well.
if(TALVENOR_WINDOWS_BITS EQUAL 64)
  set(TALVENOR_MSI_ARCH x64)
  set(TALVENOR_MSI_WIN64 yes)
  set(TALVENOR_MSI_PROGRAM_FILES ProgramFiles64Folder)
else()
  set(TALVENOR_MSI_ARCH x86)
  set(TALVENOR_MSI_WIN64 no)
  set(TALVENOR_MSI_PROGRAM_FILES ProgramFilesFolder)
endif()
# The product code and the ProductVersion follow from the version when wixl runs
# (packaging/msi-wixl.cmake), so that the tests can make packages of other versions
# from the same source; worked out here once so that a version outside Windows
# Installer's limits stops the configuration.
include(${PROJECT_SOURCE_DIR}/packaging/msi-version.cmake)
talvenor_msi_version(TALVENOR_MSI_VERSION ${PROJECT_VERSION})

set(_files)
set(_targets)
foreach(program IN LISTS TALVENOR_WINDOWS_PROGRAMS)
  if(TARGET ${program})
    list(APPEND _files ${program}.exe)
    list(APPEND _targets ${program})
  endif()
endforeach()
list(APPEND _files request.key talvenor-json.schema.json)
if(TALVENOR_PAGE)
  list(APPEND _files talvenor-read.html)
endif()

set(TALVENOR_MSI_COMPONENTS)
set(TALVENOR_MSI_COMPONENT_REFS)
foreach(file IN LISTS _files)
  string(MAKE_C_IDENTIFIER "${file}" id)
  string(UUID guid NAMESPACE ${TALVENOR_MSI_UPGRADE_CODE} NAME "component ${file}" TYPE SHA1 UPPER)
  set(shortcut)
  # The request tool's shortcut in the Start menu; the reader is a console program.
  if(file STREQUAL "talvenor.exe")
    set(shortcut "\n              <Shortcut Id=\"shortcut_talvenor\" Directory=\"ProgramMenuFolder\" Name=\"${TALVENOR_WINDOWS_PRODUCT}\" WorkingDirectory=\"INSTALLDIR\" Advertise=\"no\"/>\n            ")
  endif()
  string(APPEND TALVENOR_MSI_COMPONENTS
    "          <Component Id=\"component_${id}\" Guid=\"${guid}\" Win64=\"${TALVENOR_MSI_WIN64}\">\n"
    "            <File Id=\"file_${id}\" Name=\"${file}\" Source=\"stage/${file}\" KeyPath=\"yes\">${shortcut}</File>\n"
    "          </Component>\n")
  string(APPEND TALVENOR_MSI_COMPONENT_REFS "      <ComponentRef Id=\"component_${id}\"/>\n")
endforeach()
# The Add/Remove Programs entry's own values (packaging/talvenor.wxs.in).
string(UUID TALVENOR_MSI_ARP_GUID NAMESPACE ${TALVENOR_MSI_UPGRADE_CODE} NAME "component arp entry" TYPE SHA1 UPPER)
# wixl takes paths relative to the source's folder only.
file(RELATIVE_PATH TALVENOR_MSI_ICON ${_msi_dir} ${TALVENOR_INSTALLER_ICON})
configure_file(${PROJECT_SOURCE_DIR}/packaging/talvenor.wxs.in ${_msi_dir}/talvenor.wxs @ONLY)

set(_sign_msi)
if(TALVENOR_SIGNING)
  set(_sign_msi COMMAND ${CMAKE_COMMAND} -DTALVENOR_SIGN_FILES=${TALVENOR_MSI} -P ${TALVENOR_SIGN_SCRIPT})
endif()
# The programs as the installers ship them: installed stripped (and signed) into a
# folder of their own, from which wixl takes them. Warnings of wixl about WiX
# attributes it does not know go to a log.
add_custom_target(talvenor_msi
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_msi_stage} ${TALVENOR_MSI}
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${_msi_stage} --strip
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${_msi_stage} "-DFILES=${_files}" -P ${PROJECT_SOURCE_DIR}/packaging/msi-stage-check.cmake
  COMMAND ${CMAKE_COMMAND} -DWIXL=${TALVENOR_WIXL} -DARCH=${TALVENOR_MSI_ARCH} -DSTAGE=${_msi_stage}
          -DSOURCE=${_msi_dir}/talvenor.wxs -DOUTPUT=${TALVENOR_MSI} -DVERSION=${PROJECT_VERSION}
          -DVERSION_TEXT=${TALVENOR_VERSION_TEXT} -DUPGRADE_CODE=${TALVENOR_MSI_UPGRADE_CODE} -P ${PROJECT_SOURCE_DIR}/packaging/msi-wixl.cmake
  ${_sign_msi}
  BYPRODUCTS ${TALVENOR_MSI}
  # wixl takes the files' paths as relative ones, from the folder of the source.
  WORKING_DIRECTORY ${_msi_dir}
  COMMENT "Making the MSI package ${TALVENOR_INSTALLER_NAME}.msi"
  VERBATIM)
add_dependencies(talvenor_msi ${_targets})
if(TARGET talvenor_page)
  add_dependencies(talvenor_msi talvenor_page)
endif()
