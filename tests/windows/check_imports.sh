#!/bin/sh
# Fails when a Windows program imports a DLL that is not part of Windows itself
# (a MinGW run-time such as libstdc++-6.dll or libwinpthread-1.dll, say), loaded at
# start or delay-loaded at the first call. The linker leaves the header's delay-import
# directory empty, so delay-loaded DLLs are found by their descriptors' symbols
# (__DELAY_IMPORT_DESCRIPTOR_libNAME_delay_a, see cmake/Windows.cmake), read with the
# nm beside OBJDUMP.
# Usage: check_imports.sh OBJDUMP PROGRAM...
set -eu
objdump=$1
nm=${objdump%objdump}nm
shift
# Windows' own DLLs that programs of this kind may import.
allowed=" kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll comctl32.dll comdlg32.dll ws2_32.dll
 iphlpapi.dll msvcrt.dll ole32.dll oleaut32.dll shlwapi.dll uxtheme.dll version.dll ntdll.dll bcrypt.dll
 crypt32.dll rpcrt4.dll imm32.dll winmm.dll "
# One blank between names, so that the names at the line ends match too.
allowed=" $(echo $allowed) "
fail=0
for program in "$@"; do
  "$objdump" -p "$program" >"${TMPDIR:-/tmp}/imports.$$" || { echo "$program: not readable" >&2; exit 1; }
  dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' "${TMPDIR:-/tmp}/imports.$$" | tr 'A-Z' 'a-z')
  rm -f "${TMPDIR:-/tmp}/imports.$$"
  delayed=$("$nm" "$program" 2>/dev/null | sed -n 's/.* __DELAY_IMPORT_DESCRIPTOR_lib\(.*\)_delay_a$/\1.dll/p' | tr 'A-Z' 'a-z')
  dlls="$dlls $delayed"
  if [ -z "$(echo $dlls)" ]; then
    echo "$program: no import table found" >&2
    fail=1
  fi
  for dll in $dlls; do
    case "$allowed" in
      *" $dll "*) ;;
      *) case "$dll" in
           api-ms-win-*) ;;
           *) echo "$program imports $dll, which Windows does not ship" >&2; fail=1 ;;
         esac ;;
    esac
  done
  echo "$(basename "$program"): $(echo $dlls)"
done
exit $fail
