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
jobs=$(nproc)

cmake --preset ci
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

./fuzz/run-fuzz.sh 60

# The Windows programs of both widths, cross-built and tested under Wine (the 32-bit
# ones under Debian's 32-bit Wine, as Windows' WoW64 runs them); the agreement test
# reads the ci build's requests with them and theirs with the ci build. Each run
# makes one Wine prefix and copies it for the tests that need one of their own;
# three tests at a time keep Wine's start-ups from crowding each other out.
cmake --preset windows
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j 3

cmake --preset windows32
cmake --build --preset windows32 -j "$jobs"
ctest --preset windows32 -j 3

# The reader's page from its own preset must be the file the ci build made and tested.
cmake --preset wasm
cmake --build --preset wasm -j "$jobs"
cmp build/wasm/bin/talvenor-read.html build/ci/page/bin/talvenor-read.html
