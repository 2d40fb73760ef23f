#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test: the warnings-as-errors
# build, then at once the same tests under AddressSanitizer +
# UndefinedBehaviorSanitizer, a bounded fuzzing run of the request reader, the 64-bit
# and 32-bit Windows cross builds with their tests under Wine, and the page's own build.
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

# Where the kernel cannot start 32-bit programs, the 64-bit tests run through wine64
# alone (scripts/wine64-only.sh) and the 32-bit programs are built but not run, which
# is said here and at the end.
run32=yes
shims=$(./scripts/wine64-only.sh "$PWD/build/wine64-only")
if [ -n "$shims" ]; then
  run32=no
  export PATH="$shims:$PATH"
  echo "test.sh: this kernel runs no 32-bit programs; the 64-bit Windows tests run through wine64, the 32-bit ones are built only" >&2
fi

# The warnings-as-errors build first and alone: the Windows tests read its requests
# and it reads theirs (the agreement test).
cmake --workflow --preset ci

# Then the other builds at once, since none needs another: the sanitizers' build and
# the fuzzing run, the Windows programs of both widths (the 32-bit ones under
# Debian's 32-bit Wine, as Windows' WoW64 runs them), and the reader's page from its
# own preset. Much of their tests' time is spent waiting (Wine's start-ups, the
# displays, the browser), which the others' builds fill. Each of them writes to its
# log in build/test-logs/; the logs are shown in this order once all have ended.
# Each Windows run makes one Wine prefix and copies it for the tests that need one of
# their own; three tests at a time keep Wine's start-ups from crowding each other out.
logs=$PWD/build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
steps=(asan fuzz windows page)
asan() { cmake --workflow --preset asan; }
fuzz() { ./fuzz/run-fuzz.sh 60; }
windows() {
  CTEST_PARALLEL_LEVEL=3 cmake --workflow --preset windows
  # After the 64-bit tests, not beside them: six Wine tests at once would crowd out
  # each other's start-ups.
  if [ "$run32" = yes ]; then
    CTEST_PARALLEL_LEVEL=3 cmake --workflow --preset windows32
  fi
}
# The 32-bit programs that cannot run here are built beside the rest.
windows32() {
  cmake --preset windows32
  cmake --build --preset windows32
}
if [ "$run32" = no ]; then steps+=(windows32); fi
page() {
  # The page from its own preset must be the file the ci build made and tested.
  cmake --workflow --preset wasm
  cmp build/wasm/bin/talvenor-read.html build/ci/page/bin/talvenor-read.html
}
# Half the processors' jobs for each one's build: together they keep every processor
# busy without the memory of as many full-width builds at once.
share=$(( $(nproc) / 2 > 2 ? $(nproc) / 2 : 2 ))
pids=()
for step in "${steps[@]}"; do
  (set -euo pipefail; export CMAKE_BUILD_PARALLEL_LEVEL=$share; "$step") >"$logs/$step.log" 2>&1 </dev/null &
  pids+=($!)
done
failed=()
for i in "${!steps[@]}"; do
  if ! wait "${pids[$i]}"; then failed+=("${steps[$i]}"); fi
done
for step in "${steps[@]}"; do
  echo "=== test.sh: $step (build/test-logs/$step.log)"
  cat "$logs/$step.log"
done
if [ "$run32" = no ]; then
  echo "test.sh: NOT RUN: the 32-bit Windows tests (this kernel cannot start 32-bit programs)" >&2
fi
if [ ${#failed[@]} -ne 0 ]; then
  echo "test.sh: FAILED: ${failed[*]} (see build/test-logs/)" >&2
  exit 1
fi
