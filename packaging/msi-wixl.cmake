# Runs wixl on the package source for one product version: its Windows Installer
# version (packaging/msi-version.cmake), its product code (one per version, derived
# from the upgrade code), the version text of the Add/Remove Programs entry, and the
# size of the staged installation in KiB (wixl's variable StagedKiB, the entry's
# EstimatedSize through ARPSIZE and the entry's own value), which is known only once
# the build has staged it.
# cmake -DWIXL=<wixl> -DARCH=<x64|x86> -DSTAGE=<folder> -DSOURCE=<.wxs> -DOUTPUT=<.msi>
#       -DVERSION=<year.month.day.build> -DVERSION_TEXT=<text> -DUPGRADE_CODE=<guid> -P msi-wixl.cmake
include(${CMAKE_CURRENT_LIST_DIR}/msi-version.cmake)
talvenor_msi_version(msi_version ${VERSION})
string(UUID product_code NAMESPACE ${UPGRADE_CODE} NAME "product ${VERSION}" TYPE SHA1 UPPER)

file(GLOB staged LIST_DIRECTORIES false ${STAGE}/*)
set(bytes 0)
foreach(file IN LISTS staged)
  file(SIZE ${file} size)
  math(EXPR bytes "${bytes} + ${size}")
endforeach()
math(EXPR kib "(${bytes} + 1023) / 1024")
execute_process(COMMAND ${WIXL} -a ${ARCH} -D StagedKiB=${kib} -D ProductVersion=${msi_version}
                        -D ProductCode=${product_code} -D VersionText=${VERSION_TEXT} -o ${OUTPUT} ${SOURCE}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wixl could not make ${OUTPUT}")
endif()
