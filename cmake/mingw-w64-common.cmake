# What both Windows toolchains share; each sets CMAKE_SYSTEM_PROCESSOR and
# TALVENOR_MINGW_TRIPLET first.
set(CMAKE_C_COMPILER ${TALVENOR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALVENOR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TALVENOR_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${TALVENOR_MINGW_TRIPLET}-objdump CACHE FILEPATH "objdump for PE files")
set(TALVENOR_DLLTOOL ${TALVENOR_MINGW_TRIPLET}-dlltool CACHE FILEPATH "dlltool, for delay-import libraries")

# Headers and libraries come from the MinGW tree only; programs (the Wine loader,
# objdump, the header-only packages' config files) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TALVENOR_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Test programs run under Wine, each in the private prefix the test fixture makes.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
