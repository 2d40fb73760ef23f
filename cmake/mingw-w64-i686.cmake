# Cross-building 32-bit Windows programs (x86) from Debian with MinGW-w64 (posix
# thread model). They run on 32-bit Windows and, through WoW64, on 64-bit Windows;
# here under Wine with Debian's wine32 (i386).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TALVENOR_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
