# The product's version is the release date and a build of that day,
# <year>.<month>.<day>.<build> (2009.4.4.0, shown as 2009.04.04). Windows Installer
# compares only three fields, packed into 8, 8 and 16 bits (at most 255.255.65535),
# so the package's ProductVersion is derived from it:
#   <year - 2000>.<month>.<day * 100 + build>        2009.4.4.0 -> 9.4.400
# which orders as the dates and builds do up to the year 2255, and counts a second
# build of the same day as newer. The programs' version blocks keep the date itself
# (16 bits a field); the Add/Remove Programs entry shows the version text.
# Included by packaging/Msi.cmake and packaging/msi-wixl.cmake.

# talvenor_msi_version(<out> <version>): <out> is the Windows Installer version of
# the product version <version>; a version outside the scheme stops the build.
function(talvenor_msi_version out version)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "The version ${version} is not <year>.<month>.<day>.<build>")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(month ${CMAKE_MATCH_2})
  set(day ${CMAKE_MATCH_3})
  set(build ${CMAKE_MATCH_4})
  if(year LESS 2000 OR year GREATER 2255 OR month LESS 1 OR month GREATER 12 OR day LESS 1 OR day GREATER 31
     OR build GREATER 99)
    message(FATAL_ERROR "The version ${version} has no Windows Installer version: the year must lie in "
                        "2000 to 2255, the month in 1 to 12, the day in 1 to 31 and the build in 0 to 99")
  endif()
  math(EXPR major "${year} - 2000")
  math(EXPR third "${day} * 100 + ${build}")
  set(${out} ${major}.${month}.${third} PARENT_SCOPE)
endfunction()
