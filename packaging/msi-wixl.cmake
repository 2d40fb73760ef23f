# Runs wixl on the package source with the size of the staged installation in KiB
# (wixl's variable StagedKiB, the Add/Remove Programs entry's EstimatedSize through
# ARPSIZE and the entry's own value), which is known only once the build has staged it.
# cmake -DWIXL=<wixl> -DARCH=<x64|x86> -DSTAGE=<folder> -DSOURCE=<.wxs> -DOUTPUT=<.msi> -P msi-wixl.cmake
file(GLOB staged LIST_DIRECTORIES false ${STAGE}/*)
set(bytes 0)
foreach(file IN LISTS staged)
  file(SIZE ${file} size)
  math(EXPR bytes "${bytes} + ${size}")
endforeach()
math(EXPR kib "(${bytes} + 1023) / 1024")
execute_process(COMMAND ${WIXL} -a ${ARCH} -D StagedKiB=${kib} -o ${OUTPUT} ${SOURCE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wixl could not make ${OUTPUT}")
endif()
