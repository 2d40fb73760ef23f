# The one place the build chooses its platform sides. Every layer keeps what only
# one system needs in a folder named after the side, and each such file carries the
# side as its suffix: posix/x_posix.cpp (any POSIX system), linux/x_linux.cpp (Linux
# only), win32/x_win32.cpp (the Win32 API), qt/x_qt.cpp (the window layer over Qt),
# web/x_web.cpp (the reader's page, built with Emscripten for the browser) and
# native/x_native.cpp (every system the programs run on, that is all but the browser).
if(WIN32)
  set(TALVENOR_SIDES win32 native)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(TALVENOR_SIDES posix linux qt native)
elseif(EMSCRIPTEN)
  set(TALVENOR_SIDES posix web)
else()
  message(FATAL_ERROR "Talvenor builds for Linux and Windows; ${CMAKE_SYSTEM_NAME} has no platform side yet "
                      "(see \"Adding a platform\" in docs/architecture.md)")
endif()

# The system headers of each side: the side folders in which a layer's file may
# include them, what they are called, and their names (as within <...>) as one
# regular expression ("[.]" for a dot, since CMake takes a backslash for its own).
# The layer check (tests/layers/check_layers.py) reads these rows and fails on such
# an include in a file outside those folders; a header takes the first row that
# names it, and any other header is portable.
set(TALVENOR_SIDE_HEADERS
  "qt | a Qt side's header | Q[A-Za-z0-9]*|Qt[A-Za-z]+/.*|fontconfig/.*"
  "win32 | a Win32 header | (windows|win[a-z0-9_]*|ws2[a-z0-9_]*|shellapi|shlobj|shlwapi|iphlpapi|commdlg|commctrl|objbase|ole2|oleauto|psapi|tlhelp32|dbghelp|userenv|io|direct|process)[.]h"
  # The mail and archive libraries (GMime, GLib beneath it, libarchive) are built for
  # the one side that has them.
  "linux | a mail or archive library's header | gmime/.*|glib[.]h|glib/.*|glib-object[.]h|gio/.*|archive[.]h|archive_entry[.]h"
  # Headers that the Windows C run-time has too, under the same name: fcntl.h (its
  # _O_BINARY and the other modes of _setmode) and malloc.h (glibc's and the page's
  # malloc_usable_size, the run-time's _msize).
  "posix linux web win32 | a header of the POSIX and Windows C libraries | fcntl[.]h"
  "linux win32 web | a header of glibc, the Windows C run-time and the page's C library | malloc[.]h"
  # Before the POSIX row, which would take sys/... for its own.
  "linux | a Linux header | (linux|asm|gnu|netpacket)/.*|sys/(vfs|xattr|sysinfo|prctl|epoll|inotify|signalfd|eventfd|timerfd|sendfile|fanotify|personality)[.]h|(mntent|features|execinfo)[.]h"
  # The page's C library is a POSIX one.
  "posix linux web | a POSIX header | (sys|net|netinet|arpa|bits)/.*|(unistd|iconv|dirent|pwd|grp|poll|dlfcn|termios|ifaddrs|pthread|spawn|syslog|glob|fnmatch|langinfo|sched|semaphore|paths)[.]h"
)

# Every side a build may have; a side of TALVENOR_SIDES that is not among them would
# add no file at all.
set(TALVENOR_ALL_SIDES posix linux win32 qt web native)
foreach(side IN LISTS TALVENOR_SIDES)
  if(NOT side IN_LIST TALVENOR_ALL_SIDES)
    message(FATAL_ERROR "cmake/PlatformSides.cmake: the side ${side} is not among TALVENOR_ALL_SIDES (${TALVENOR_ALL_SIDES})")
  endif()
endforeach()

# Adds to target the files of the sides this build compiles; each must match the
# rule (SIDE for the side's name), which what says in words.
function(_talvenor_add_side_files target rule what)
  cmake_parse_arguments(PARSE_ARGV 3 S "" "" "${TALVENOR_ALL_SIDES}")
  foreach(side IN LISTS TALVENOR_ALL_SIDES)
    string(REPLACE "SIDE" "${side}" side_rule "${rule}")
    string(REPLACE "SIDE" "${side}" side_what "${what}")
    foreach(file IN LISTS S_${side})
      if(NOT file MATCHES "${side_rule}")
        message(FATAL_ERROR "${file}: ${side_what}")
      endif()
      if(side IN_LIST TALVENOR_SIDES)
        target_sources(${target} PRIVATE ${file})
      endif()
    endforeach()
  endforeach()
endfunction()

# talvenor_side_sources(target [posix FILE...] [linux FILE...] [win32 FILE...] [qt FILE...]
#                        [web FILE...] [native FILE...])
# adds to target the files of the sides this build compiles and leaves the others.
# Each file must lie in its side's folder and carry its suffix.
function(talvenor_side_sources target)
  _talvenor_add_side_files(${target} "(^|/)SIDE/[^/]+_SIDE\\.(cpp|h)$"
                           "a SIDE file lies in SIDE/ and is named *_SIDE.cpp or *_SIDE.h" ${ARGN})
endfunction()

# talvenor_side_test_sources(target [posix FILE...] [linux FILE...] ...)
# the same for a test program, whose files stand beside the portable tests: each
# carries its side as its suffix (file_linux_test.cpp, window_probe_win32.h).
function(talvenor_side_test_sources target)
  _talvenor_add_side_files(${target} "(^|/)[^/]+_SIDE(_test)?\\.(cpp|h)$"
                           "a SIDE test file is named *_SIDE_test.cpp, *_SIDE.cpp or *_SIDE.h" ${ARGN})
endfunction()

