# The one place the build chooses its platform sides. Every layer keeps what only
# one system needs in a folder named after the side, and each such file carries the
# side as its suffix: posix/x_posix.cpp (any POSIX system), linux/x_linux.cpp (Linux
# only), win32/x_win32.cpp (the Win32 API), qt/x_qt.cpp (the window layer over Qt),
# web/x_web.cpp (the reader's page, built with Emscripten for the browser) and
# native/x_native.cpp (every system the programs run on, that is all but the browser).
#
# TALVENOR_TRIAL_SIDES (empty unless set) is a configure-only trial of a system that
# has no branch here yet: the sides it would have, one of them new and so without a
# single file (a BSD: "posix bsd native"). The trial compares itself with the system
# whose sides are most like its own (Linux for that BSD) and ends its configuration,
# before anything is generated, with every list of side files of that system's sides
# the trial lacks, where the new side has no file: what the new side must bring,
# or leave out on purpose (tests/platform_trial checks it).
set(TALVENOR_TRIAL_SIDES "" CACHE STRING "Configure-only trial of a new platform: its sides (posix bsd native)")
set(TALVENOR_SYSTEMS Linux Windows Emscripten)
set(TALVENOR_Linux_SIDES posix linux qt native)
set(TALVENOR_Windows_SIDES win32 native)
set(TALVENOR_Emscripten_SIDES posix web)
if(TALVENOR_TRIAL_SIDES)
  string(REPLACE " " ";" TALVENOR_SIDES "${TALVENOR_TRIAL_SIDES}")
elseif(WIN32)
  set(TALVENOR_SIDES ${TALVENOR_Windows_SIDES})
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(TALVENOR_SIDES ${TALVENOR_Linux_SIDES})
elseif(EMSCRIPTEN)
  set(TALVENOR_SIDES ${TALVENOR_Emscripten_SIDES})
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
# A trial's new sides, the system it is nearest and the sides of that system it lacks.
set(TALVENOR_NEW_SIDES)
if(TALVENOR_TRIAL_SIDES)
  foreach(side IN LISTS TALVENOR_SIDES)
    if(NOT side IN_LIST TALVENOR_ALL_SIDES)
      list(APPEND TALVENOR_NEW_SIDES ${side})
    endif()
  endforeach()
  if(NOT TALVENOR_NEW_SIDES)
    message(FATAL_ERROR "TALVENOR_TRIAL_SIDES (${TALVENOR_TRIAL_SIDES}) names no new side: a trial is of a side "
                        "not among TALVENOR_ALL_SIDES (${TALVENOR_ALL_SIDES})")
  endif()
  set(_shared_most -1)
  foreach(system IN LISTS TALVENOR_SYSTEMS)
    set(_shared 0)
    foreach(side IN LISTS TALVENOR_${system}_SIDES)
      if(side IN_LIST TALVENOR_SIDES)
        math(EXPR _shared "${_shared} + 1")
      endif()
    endforeach()
    if(_shared GREATER _shared_most)
      set(_shared_most ${_shared})
      set(TALVENOR_TRIAL_NEAREST ${system})
    endif()
  endforeach()
  set(TALVENOR_TRIAL_LACKED ${TALVENOR_${TALVENOR_TRIAL_NEAREST}_SIDES})
  list(REMOVE_ITEM TALVENOR_TRIAL_LACKED ${TALVENOR_SIDES})
  list(APPEND TALVENOR_ALL_SIDES ${TALVENOR_NEW_SIDES})
endif()
foreach(side IN LISTS TALVENOR_SIDES)
  if(NOT side IN_LIST TALVENOR_ALL_SIDES)
    message(FATAL_ERROR "cmake/PlatformSides.cmake: the side ${side} is not among TALVENOR_ALL_SIDES (${TALVENOR_ALL_SIDES})")
  endif()
endforeach()

# Adds to target the files of the sides this build compiles; each must match the
# rule (SIDE for the side's name), which what says in words.
function(_talvenor_add_side_files target rule what)
  cmake_parse_arguments(PARSE_ARGV 3 S "" "" "${TALVENOR_ALL_SIDES}")
  if(TALVENOR_NEW_SIDES)
    _talvenor_note_missing_sides(${target} "${what}")
  endif()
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

# In a trial (TALVENOR_TRIAL_SIDES), notes a call that has no file of the new sides
# and files of the lacked ones: "folder: target: linux/a_linux.cpp linux/b_linux.cpp".
# The caller's parsed S_<side> lists are in scope.
function(_talvenor_note_missing_sides target what)
  foreach(side IN LISTS TALVENOR_NEW_SIDES)
    if(S_${side})
      return()
    endif()
  endforeach()
  set(lacked)
  foreach(side IN LISTS TALVENOR_TRIAL_LACKED)
    list(APPEND lacked ${S_${side}})
  endforeach()
  if(lacked)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    list(JOIN lacked " " lacked)
    if(what MATCHES "test file")
      talvenor_trial_note("test ${folder}: ${target}: ${lacked}")
    else()
      talvenor_trial_note("${folder}: ${target}: ${lacked}")
    endif()
  endif()
endfunction()

# In a trial, notes text among what the new sides must bring; elsewhere does nothing.
function(talvenor_trial_note text)
  if(TALVENOR_NEW_SIDES)
    set_property(GLOBAL APPEND PROPERTY TALVENOR_TRIAL_MISSING "  ${text}")
  endif()
endfunction()

# Ends a trial's configuration with what the new sides must bring.
function(talvenor_end_platform_trial)
  if(NOT TALVENOR_NEW_SIDES)
    return()
  endif()
  get_property(missing GLOBAL PROPERTY TALVENOR_TRIAL_MISSING)
  list(LENGTH missing count)
  list(JOIN missing "\n" missing)
  list(JOIN TALVENOR_SIDES " " sides)
  list(JOIN TALVENOR_TRIAL_LACKED " " lacked)
  list(JOIN TALVENOR_NEW_SIDES " " new)
  message(FATAL_ERROR "Platform trial of the sides ${sides}, nearest to ${TALVENOR_TRIAL_NEAREST}: ${count} places "
                      "where ${TALVENOR_TRIAL_NEAREST} builds files of its sides ${lacked} and the side ${new} has "
                      "none. Each file needs a counterpart in the new side, or is left out on purpose:\n${missing}")
endfunction()
