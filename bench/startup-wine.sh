#!/usr/bin/env bash
# The Windows request tool under Wine, from process start until its window "Zemora
# Key Request" is mapped on an Xvfb display, against a minimal Win32 program showing
# one empty dialog after the start-up calls the tool makes before its dialog shows,
# with its manifest and dialog font, built by the same cross build with the same
# flags (bench/empty_dialog_win32.cpp): the floor of the described start-up. Beside
# them the same empty dialog without those calls. All run in one throw-away Wine prefix whose
# wineserver is kept running between starts, so that neither pays for starting it.
# The 32-bit tool (the windows32 build) is measured in the same run and prefix
# against the same floor built for 32 bits, its ratio printed beside the 64-bit one.
# Usage: bench/startup-wine.sh [BUILD_DIR [RUNS [BUILD32_DIR]]]
#   (default build/windows, 15 runs, build/windows32)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/windows}" && pwd)
runs=${2:-15}
name=startup-wine.sh
label="talvenor.exe start-up under Wine until mapped"
tool=$build/bin/talvenor.exe
floor=$build/bin/talvenor-bench-empty-dialog.exe
calls=$build/bin/talvenor-bench-startup-calls.exe
for program in "$tool" "$build/bin/request.key" "$floor" "$calls"; do
  [ -f "$program" ] || { echo "$name: $program is missing; build the windows preset first" >&2; exit 2; }
done
# The 32-bit programs where they are built; a machine that cannot run 32-bit
# programs (no 32-bit support in its kernel) is given a folder without them.
build32=${3:-$root/build/windows32}
with32=1
for program in talvenor.exe request.key talvenor-bench-startup-calls.exe; do
  [ -f "$build32/bin/$program" ] || with32=0
done
[ "$with32" = 1 ] ||
  echo "$name: no 32-bit programs in $build32/bin (the windows32 preset, built); the 32-bit start-up is not measured" >&2
command -v wine >/dev/null || { echo "$name: wine is not installed" >&2; exit 2; }

work=$(mktemp -d)
source "$root/bench/startup-lib.sh"
keeper=
cleanup() {
  [ -n "$keeper" ] && kill "$keeper" 2>/dev/null
  WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1 || true
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT
start_display
export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all
mkdir -p "$HOME"

echo "$name: making a Wine prefix" >&2
wine wineboot -i >"$work/wineboot.log" 2>&1 </dev/null || { cat "$work/wineboot.log" >&2; exit 1; }
# A persistent wineserver, and one program that stays open throughout: Wine's desktop
# process ends a moment after the last program on it, and the next start would pay
# for starting it again, the tool or the floor as it happens.
wineserver -w
wineserver -p
wine notepad.exe >"$work/keeper.log" 2>&1 </dev/null &
keeper=$!
for _ in $(seq 200); do
  xdotool search --onlyvisible --name "Notepad" >/dev/null 2>&1 && break
  sleep 0.05
done
# Both programs stripped, the tool with its key beside it, as the installer puts them
# (CPACK_STRIP_FILES): Wine reads a program's debug sections in with the rest of its
# image, which would add some 100 ms to the tool's 14 MB build alone.
mkdir -p "$work/app"
strip=${TALVENOR_STRIP:-x86_64-w64-mingw32-strip}
"$strip" --strip-all -o "$work/app/talvenor.exe" "$tool"
"$strip" --strip-all -o "$work/app/talvenor-bench-empty-dialog.exe" "$floor"
"$strip" --strip-all -o "$work/app/talvenor-bench-startup-calls.exe" "$calls"
cp "$build/bin/request.key" "$work/app/"
if [ "$with32" = 1 ]; then
  mkdir -p "$work/app32"
  strip32=${TALVENOR_STRIP32:-i686-w64-mingw32-strip}
  "$strip32" --strip-all -o "$work/app32/talvenor.exe" "$build32/bin/talvenor.exe"
  "$strip32" --strip-all -o "$work/app32/talvenor-bench-startup-calls.exe" "$build32/bin/talvenor-bench-startup-calls.exe"
  cp "$build32/bin/request.key" "$work/app32/"
fi

compare "$runs" "Zemora Key Request" "Talvenor Empty Dialog With Start-up Calls" \
  "the empty dialog after the start-up calls" 1.05 \
  -- wine "$work/app/talvenor.exe" -- wine "$work/app/talvenor-bench-startup-calls.exe" \
  -- "Talvenor Empty Dialog" "the empty Win32 dialog" - wine "$work/app/talvenor-bench-empty-dialog.exe"

# The 32-bit tool against the 32-bit floor, under the same server and display.
[ "$with32" = 1 ] || exit 0
label="32-bit talvenor.exe start-up under Wine until mapped"
compare "$runs" "Zemora Key Request" "Talvenor Empty Dialog With Start-up Calls" \
  "the 32-bit empty dialog after the start-up calls" 1.05 \
  -- wine "$work/app32/talvenor.exe" -- wine "$work/app32/talvenor-bench-startup-calls.exe"
