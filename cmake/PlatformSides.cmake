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
# an include in a file outside those folders; any other header is portable.
set(TALVENOR_SIDE_HEADERS
  "qt | a Qt side's header | Q[A-Za-z0-9]*|Qt[A-Za-z]+/.*|fontconfig/.*"
  "win32 | a Win32 header | (windows|win[a-z0-9_]*|ws2[a-z0-9_]*|shellapi|shlobj|shlwapi|iphlpapi|commdlg|commctrl|objbase|ole2|oleauto|psapi|tlhelp32|dbghelp|userenv|io|direct|process)[.]h"
  # The mail and archive libraries (GMime, GLib beneath it, libarchive) are built for
  # the one side that has them.
  "linux | a mail or archive library's header | gmime/.*|glib[.]h|glib/.*|glib-object[.]h|gio/.*|archive[.]h|archive_entry[.]h"
  # The page's C library is a POSIX one.
  "posix linux web | a POSIX or Linux header | (sys|linux|net|netinet|netpacket|arpa|asm|bits)/.*|(unistd|fcntl|iconv|dirent|pwd|grp|poll|dlfcn|termios|ifaddrs|pthread|spawn|syslog|glob|fnmatch|langinfo|sched|semaphore|mntent|paths)[.]h"
)

# talvenor_side_sources(target [posix FILE...] [linux FILE...] [win32 FILE...] [qt FILE...]
#                        [web FILE...] [native FILE...])
# adds to target the files of the sides this build compiles and leaves the others.
# Each file must lie in its side's folder and carry its suffix.
function(talvenor_side_sources target)
  cmake_parse_arguments(PARSE_ARGV 1 S "" "" "posix;linux;win32;qt;web;native")
  foreach(side posix linux win32 qt web native)
    foreach(file IN LISTS S_${side})
      if(NOT file MATCHES "(^|/)${side}/[^/]+_${side}\\.(cpp|h)$")
        message(FATAL_ERROR "${file}: a ${side} file lies in ${side}/ and is named *_${side}.cpp or *_${side}.h")
      endif()
      if(side IN_LIST TALVENOR_SIDES)
        target_sources(${target} PRIVATE ${file})
      endif()
    endforeach()
  endforeach()
endfunction()
