# Fails when the installation staged for the MSI holds a file the package source
# does not list (a program installed but missing from TALVENOR_WINDOWS_PROGRAMS),
# or lacks one it lists.
# cmake -DSTAGE=<folder> -DFILES=<name;...> -P msi-stage-check.cmake
file(GLOB staged RELATIVE ${STAGE} ${STAGE}/*)
list(SORT staged)
set(listed ${FILES})
list(SORT listed)
if(NOT staged STREQUAL listed)
  message(FATAL_ERROR "The installation holds ${staged}, the MSI lists ${listed}: "
                      "add each installed program to TALVENOR_WINDOWS_PROGRAMS (packaging/Windows.cmake)")
endif()
