# The hardening of the Linux programs: what Debian's dpkg-buildflags gives its
# packages with hardening=+all (the stack clash and control-flow protection by
# default from dpkg 1.22 on), so that the reader, which parses files from
# strangers, and the other programs are built as Debian's own packages are.
#
#   fortified C library calls   -D_FORTIFY_SOURCE=2 (needs optimisation, so the
#                               builds with optimisation only: Release,
#                               RelWithDebInfo, MinSizeRel)
#   stack protector             -fstack-protector-strong
#   stack clash protection      -fstack-clash-protection
#   control-flow protection     -fcf-protection
#   position-independent code   PIE, through CMake's POSITION_INDEPENDENT_CODE
#   read-only relocations and
#   immediate binding           -Wl,-z,relro -Wl,-z,now
#
# The sanitizer and fuzzing builds instrument the code themselves and never ship,
# so they go without (TALVENOR_HARDEN defaults to OFF there). The package test runs
# hardening-check on the installed programs (packaging/check-package.sh).

if(TALVENOR_SANITIZE OR TALVENOR_BUILD_FUZZ)
  set(_harden_default OFF)
else()
  set(_harden_default ON)
endif()
option(TALVENOR_HARDEN "Build the Linux programs with Debian's hardening flags" ${_harden_default})
if(NOT TALVENOR_HARDEN)
  return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# A compiler may define _FORTIFY_SOURCE itself (at another level); it is undefined
# first, so that the level is this one and no redefinition warning stops a
# warnings-as-errors build.
set(_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
add_compile_options(
  "$<${_optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
  -fstack-protector-strong
  -fstack-clash-protection
  -fcf-protection)
add_link_options(LINKER:-z,relro LINKER:-z,now)
