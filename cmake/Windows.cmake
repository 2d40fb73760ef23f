# Settings of the Windows cross builds (see cmake/mingw-w64-x86_64.cmake and cmake/mingw-w64-i686.cmake, over cmake/mingw-w64-common.cmake).

# The C and C++ run-times and winpthread are linked in, so that the programs import
# nothing but Windows' own DLLs.
add_link_options(-static)
# Hardening that Windows applies to programs that ask for it: an image that may be
# loaded anywhere (address space layout randomisation, with the relocations it
# needs), data pages that cannot run, and for 64-bit programs the whole 64-bit
# address range for the randomisation; a stack protector in every function with
# local arrays or addresses taken (its run-time part, libssp, linked in with the
# rest). The 32-bit programs stay without --large-address-aware, as the described
# program is: Windows gives such a process its memory figures within 2 GiB.
# tests/windows/check_hardening.sh checks the built programs.
add_compile_options(-fstack-protector-strong)
add_link_options(-fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  add_link_options(-Wl,--high-entropy-va)
endif()
# UTF-16 entry points (wmain) for the programs that take paths on their command line.
add_compile_definitions(UNICODE _UNICODE)

# A Windows program's folder holds everything it needs: the programs and the request
# key setting install side by side into one folder (the installer's Talvenor folder
# under Program Files), where the tool looks for the key first.
set(CMAKE_INSTALL_BINDIR .)
set(TALVENOR_INSTALL_KEY_DIR .)
# The installer's name (without .exe), given to CPack by packaging/Windows.cmake and
# used by its test.
# -win32 for the 32-bit programs, -win64 for the 64-bit ones.
math(EXPR TALVENOR_WINDOWS_BITS "${CMAKE_SIZEOF_VOID_P} * 8")
set(TALVENOR_INSTALLER_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win${TALVENOR_WINDOWS_BITS})

# DLLs that the request tool needs only after the user has acted (the save dialog,
# opening the folder, the adapter's address) are delay-loaded: the system loads each
# at the first call into it instead of at start-up, which spares the dialog's first
# appearance loading them and the DLLs they pull in (comdlg32: winspool, compstui;
# shell32: shcore, shlwapi; iphlpapi: dnsapi, nsi). A delay-import library lists
# the functions called; one missing here fails the link, not the program.
# talvenor_delay_import(DLL [HEADER_DEFINE NAME] FUNCTIONS FUNCTION...) makes the
# target talvenor_delay_DLL.
#
# 32-bit Windows calls are __stdcall: the program links against the decorated name
# (_GetAdaptersInfo@8, the bytes of the arguments after the @), while the DLL
# exports the plain one. For a 32-bit target each function's decorated name is taken
# from MinGW's own import library of the DLL, and dlltool's --kill-at imports it by
# the plain name. 64-bit Windows has one calling convention and no decoration.
#
# A call must reach the library's stub, not its __imp_ pointer: the 32-bit linker
# drops the stub that a dllimport call (through __imp_) does not name, and the
# delay-import pointer, which starts out pointing at that stub, is then 0. So the
# code that links a delay-import library is compiled with the define that makes the
# DLL's header declare its functions without dllimport (HEADER_DEFINE).
function(talvenor_delay_import dll)
  cmake_parse_arguments(D "" "HEADER_DEFINE" "FUNCTIONS" ${ARGN})
  set(dir ${CMAKE_BINARY_DIR}/delay-import)
  file(MAKE_DIRECTORY ${dir})
  set(exports ${D_FUNCTIONS})
  set(kill_at)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(import_library ${CMAKE_FIND_ROOT_PATH}/lib/lib${dll}.a)
    string(REGEX REPLACE "objdump$" "nm" nm ${CMAKE_OBJDUMP})
    execute_process(COMMAND ${nm} ${import_library} OUTPUT_VARIABLE symbols RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${nm} could not list the import library ${import_library}: ${errors}")
    endif()
    set(exports)
    foreach(function IN LISTS D_FUNCTIONS)
      if(NOT symbols MATCHES " T _(${function}@[0-9]+)\n")
        message(FATAL_ERROR "${import_library} exports no __stdcall function ${function}")
      endif()
      list(APPEND exports ${CMAKE_MATCH_1})
    endforeach()
    set(kill_at --kill-at)
  endif()
  list(JOIN exports "\n" exports)
  file(CONFIGURE OUTPUT ${dir}/${dll}.def CONTENT "LIBRARY ${dll}.dll\nEXPORTS\n${exports}\n")
  # Run in the folder, so that the descriptor's symbol is named after the library
  # alone (__DELAY_IMPORT_DESCRIPTOR_libDLL_delay_a, which the import check reads).
  execute_process(COMMAND ${TALVENOR_DLLTOOL} ${kill_at} --input-def ${dll}.def --output-delaylib lib${dll}_delay.a
                  WORKING_DIRECTORY ${dir} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dlltool could not make the delay-import library of ${dll}: ${errors}")
  endif()
  add_library(talvenor_delay_${dll} STATIC IMPORTED GLOBAL)
  set_target_properties(talvenor_delay_${dll} PROPERTIES IMPORTED_LOCATION ${dir}/lib${dll}_delay.a)
  if(D_HEADER_DEFINE)
    set_target_properties(talvenor_delay_${dll} PROPERTIES INTERFACE_COMPILE_DEFINITIONS ${D_HEADER_DEFINE})
  endif()
endfunction()
talvenor_delay_import(comdlg32 HEADER_DEFINE _COMDLG32_ FUNCTIONS GetOpenFileNameW GetSaveFileNameW)
talvenor_delay_import(shell32 HEADER_DEFINE _SHELL32_ FUNCTIONS ShellExecuteW)
# iphlpapi.h declares its functions without dllimport.
talvenor_delay_import(iphlpapi FUNCTIONS GetAdaptersInfo)
