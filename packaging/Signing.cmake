# Authenticode signatures of the Windows programs and installers, made with
# osslsigncode (Debian package) when both TALVENOR_SIGN_CERT and TALVENOR_SIGN_KEY
# are given at configure time; without them nothing is signed. SHA-256, with the
# program's name and home page in the signature. What is signed: the programs of
# TALVENOR_WINDOWS_PROGRAMS as installed (after stripping, which would break a
# signature made before it), so in every installation, the NSIS installer and the
# MSI package; the programs in the build's bin/ keep their debug information and
# stay unsigned. Included by packaging/Windows.cmake.
#
# Time stamps need the network: TALVENOR_SIGN_TIMESTAMP_URL names an RFC 3161
# time-stamping server (osslsigncode -ts), whose stamp keeps a signature valid
# after the certificate expires. Empty, as by default, means no time stamp.

set(TALVENOR_SIGN_CERT "" CACHE FILEPATH "PEM certificate that signs the Windows programs and installers (empty: nothing is signed)")
set(TALVENOR_SIGN_KEY "" CACHE FILEPATH "PEM private key of TALVENOR_SIGN_CERT, not protected by a pass phrase")
set(TALVENOR_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamping server for the signatures (empty: none)")

set(TALVENOR_SIGNING OFF)
if(TALVENOR_SIGN_CERT STREQUAL "" AND TALVENOR_SIGN_KEY STREQUAL "")
  return()
endif()
if(TALVENOR_SIGN_CERT STREQUAL "" OR TALVENOR_SIGN_KEY STREQUAL "")
  message(FATAL_ERROR "Signing needs both TALVENOR_SIGN_CERT and TALVENOR_SIGN_KEY")
endif()
foreach(file IN ITEMS "${TALVENOR_SIGN_CERT}" "${TALVENOR_SIGN_KEY}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "Signing: ${file} does not exist")
  endif()
endforeach()
find_program(TALVENOR_OSSLSIGNCODE osslsigncode REQUIRED)
set(TALVENOR_SIGNING ON)

# One script signs in place whatever it is given: the installed programs (from the
# install step), the installers (from CPack, which hands over CPACK_PACKAGE_FILES),
# the MSI (run with -DTALVENOR_SIGN_FILES=...).
set(TALVENOR_SIGN_SCRIPT ${CMAKE_BINARY_DIR}/packaging/sign.cmake)
configure_file(${PROJECT_SOURCE_DIR}/packaging/sign.cmake.in ${TALVENOR_SIGN_SCRIPT} @ONLY)

foreach(program IN LISTS TALVENOR_WINDOWS_PROGRAMS)
  if(TARGET ${program})
    install(CODE "set(TALVENOR_SIGN_FILES \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}.exe\")
include(\"${TALVENOR_SIGN_SCRIPT}\")")
  endif()
endforeach()
set(CPACK_POST_BUILD_SCRIPTS ${TALVENOR_SIGN_SCRIPT})
