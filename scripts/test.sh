#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test: the warnings-as-errors
# build, the same tests under AddressSanitizer + UndefinedBehaviorSanitizer, a
# bounded fuzzing run of the request reader, and the 64-bit and 32-bit Windows cross
# builds with their tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
# The reader's page is tested in headless Chromium (page_browser); the browser comes
# with the packages, so here a skip for want of it is a failure.
export TALVENOR_REQUIRE_BROWSER=1
# The history is tested on a PostgreSQL server the tests start; the server comes with
# the packages too.
export TALVENOR_REQUIRE_POSTGRES=1
# Each build is one workflow of CMakePresets.json: configure, build and (but for the
# page) test; the jobs of a build and of its tests come from these two variables.
export CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) CTEST_PARALLEL_LEVEL=$(nproc)

# Wine's 32-bit loader runs only where the kernel runs 32-bit programs (IA32
# emulation). Where it cannot, Debian's `wine` fails for 64-bit programs too, since it
# always starts that loader: the 64-bit tests then run through wine64 alone, and the
# 32-bit programs are built but not run, which is said here and at the end.
run32=yes
if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  run32=no
  shims=$PWD/build/wine64-only
  mkdir -p "$shims"
  printf '#!/bin/sh\nexport WINELOADER=/usr/lib/wine/wine64\nexec /usr/lib/wine/wine64 "$@"\n' >"$shims/wine"
  printf '#!/bin/sh\nexport WINELOADER=/usr/lib/wine/wine64\nexec /usr/lib/wine/wine64 wineboot "$@"\n' >"$shims/wineboot"
  chmod +x "$shims/wine" "$shims/wineboot"
  export PATH="$shims:$PATH"
  echo "test.sh: this kernel runs no 32-bit programs; the 64-bit Windows tests run through wine64, the 32-bit ones are built only" >&2
fi

cmake --workflow --preset ci
cmake --workflow --preset asan

./fuzz/run-fuzz.sh 60

# The Windows programs of both widths, cross-built and tested under Wine (the 32-bit
# ones under Debian's 32-bit Wine, as Windows' WoW64 runs them); the agreement test
# reads the ci build's requests with them and theirs with the ci build. Each run
# makes one Wine prefix and copies it for the tests that need one of their own;
# three tests at a time keep Wine's start-ups from crowding each other out.
CTEST_PARALLEL_LEVEL=3 cmake --workflow --preset windows
if [ "$run32" = yes ]; then
  CTEST_PARALLEL_LEVEL=3 cmake --workflow --preset windows32
else
  cmake --preset windows32
  cmake --build --preset windows32
fi

# The reader's page from its own preset must be the file the ci build made and tested.
cmake --workflow --preset wasm
cmp build/wasm/bin/talvenor-read.html build/ci/page/bin/talvenor-read.html
if [ "$run32" = no ]; then
  echo "test.sh: NOT RUN: the 32-bit Windows tests (this kernel cannot start 32-bit programs)" >&2
fi
