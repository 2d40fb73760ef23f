#!/bin/sh
# Builds the fuzz preset and runs the request reader's fuzzer for SECONDS seconds,
# seeded with real requests made by our own writer. Fails on any crash, leak,
# sanitizer report or timeout.
set -eu

if [ $# -ne 1 ] || ! [ "$1" -gt 0 ] 2>/dev/null; then
  echo "usage: $0 SECONDS" >&2
  exit 2
fi
seconds=$1
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
cd "$root"

cmake --preset fuzz
cmake --build --preset fuzz --target request_reader_fuzzer make_request_seeds

work=$build/fuzz-run
rm -rf "$work"
mkdir -p "$work/seeds" "$work/corpus" "$work/artifacts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/bin/make_request_seeds" "$work/seeds"

# The seeds folder is only read; new inputs go to the corpus folder.
status=0
# Inputs up to 64 KiB reach the amplifiers of large arrays and texts; a malloc limit
# far below what one string object per input byte would take catches them.
"$build/bin/request_reader_fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=65536 \
  -rss_limit_mb=2048 -malloc_limit_mb=16 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "$work/seeds" \
  >"$work/fuzz.log" 2>&1 || status=$?
tail -n 25 "$work/fuzz.log"

if [ "$status" -ne 0 ]; then
  echo "run-fuzz: the fuzzer stopped with status $status; see $work/fuzz.log and $work/artifacts/" >&2
  exit 1
fi
if grep -E -q 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:' "$work/fuzz.log"; then
  echo "run-fuzz: a sanitizer report was found in $work/fuzz.log" >&2
  exit 1
fi
if ! grep -q '^Done [0-9]* runs' "$work/fuzz.log"; then
  echo "run-fuzz: the fuzzer did not finish its run; see $work/fuzz.log" >&2
  exit 1
fi
echo "run-fuzz: no crash, leak or sanitizer report in $seconds seconds"
