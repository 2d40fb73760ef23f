# Makes MSI packages of other versions from the build's staged installation and
# package source, as later and earlier releases would be, for msi_upgrade_test.sh:
# <OUT>/<version>.msi for each <version>=<text> pair of VERSIONS.
# Run in the folder of the package source (wixl takes its paths from there).
# cmake -DWIXL=.. -DARCH=.. -DSTAGE=.. -DSOURCE=.. -DUPGRADE_CODE=.. -DOUT=<folder>
#       "-DVERSIONS=<version>=<text>;..." -DWIXL_SCRIPT=<packaging/msi-wixl.cmake> -P msi-versions.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
foreach(pair IN LISTS VERSIONS)
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 version)
  list(GET pair 1 text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DWIXL=${WIXL} -DARCH=${ARCH} -DSTAGE=${STAGE} -DSOURCE=${SOURCE}
                          -DOUTPUT=${OUT}/${version}.msi -DVERSION=${version} -DVERSION_TEXT=${text}
                          -DUPGRADE_CODE=${UPGRADE_CODE} -P ${WIXL_SCRIPT}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "no package of version ${version}")
  endif()
endforeach()
