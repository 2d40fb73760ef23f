#!/bin/sh
# Sizes of the Windows programs, as built and as installed (the installer strips
# them: CPACK_STRIP_FILES), and of the installer itself.
#   bench/exe-sizes.sh [BUILD_DIR]   (default build/windows, the windows preset)
# Run after `cmake --build --preset windows`; the installer's line needs
# `cd build/windows && cpack -G NSIS` (or `ctest --preset windows`) first.
set -eu
build=${1:-build/windows}
strip=${TALVENOR_STRIP:-x86_64-w64-mingw32-strip}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

printf '%-36s %12s %12s\n' "file" "built" "stripped"
found=0
for name in talvenor.exe talvenor-read.exe; do
  exe=$build/bin/$name
  [ -f "$exe" ] || { printf '%-36s %12s\n' "$name" "not built"; continue; }
  found=1
  "$strip" --strip-all -o "$tmp/$name" "$exe"
  printf '%-36s %12d %12d\n' "$name" "$(stat -c %s "$exe")" "$(stat -c %s "$tmp/$name")"
done
for installer in "$build"/talvenor-*-win64.exe; do
  [ -f "$installer" ] && printf '%-36s %12d\n' "${installer##*/}" "$(stat -c %s "$installer")"
done
[ "$found" = 1 ] || { echo "exe-sizes: no Windows program in $build/bin" >&2; exit 1; }
