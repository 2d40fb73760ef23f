#!/usr/bin/env bash
# Builds the bench preset and runs every benchmark: the archive encoding, the
# cipher and machine identification inside one process, the reader over 10,000
# requests, the reader's output to the null device against a file, the request
# history, the request tool's start-up, and the reader's page against a page that only
# reads the same files (bench/page.sh). Each is set against a floor measured in the same run; the ratios
# are summed up at the end. Where the windows and windows32 presets are built, the
# Windows reader's output and the Windows tool's start-up under Wine (each width
# that is built) and the programs' sizes too.
# Usage: bench/run-all.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset bench >/dev/null
cmake --build --preset bench
build=$root/build/bench

log=$(mktemp)
trap 'rm -rf "$log"' EXIT
{
  echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) processors, $(free -g | awk '/^Mem:/ { print $2 }') GiB memory"
  echo "system: $(uname -sr), load average $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
} | tee "$log"

# Where the kernel cannot start 32-bit programs, Wine runs through wine64 alone and
# the 32-bit programs are left out (scripts/wine64-only.sh).
shims=$(scripts/wine64-only.sh "$root/build/wine64-only")
windows32=$root/build/windows32
if [ -n "$shims" ]; then
  export PATH="$shims:$PATH"
  windows32=$root/build/no-32-bit-programs
  echo "run-all: this kernel runs no 32-bit programs (Wine's 32-bit loader fails): the 32-bit Windows figures are not measured" | tee -a "$log"
fi

failed=0
run() {
  "$@" 2>&1 | tee -a "$log" || { echo "run-all: $* failed" | tee -a "$log"; failed=1; }
}
run "$build/bin/talvenor-bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
run bench/reader.sh "$build"
run bench/startup.sh "$build"
run bench/page.sh "$build"
# The request history: talvenor-read --history over 100,000 files against the reader
# alone, and the history's own costs (recording against decoding, one check against
# 1,000,000 recorded requests on SQLite, and on PostgreSQL where a server is named in
# TALVENOR_BENCH_POSTGRES, a connection string).
run bench/reader-history.sh "$build"
history_work=$(mktemp -d)
run "$build/bin/talvenor-bench-history" "$history_work" 100000 1000000 ${TALVENOR_BENCH_POSTGRES:+"$TALVENOR_BENCH_POSTGRES"}
rm -rf "$history_work"
# The reader's output to the null device against a file, Linux and (where built)
# both Windows widths.
run bench/reader-output.sh "$build" 9 "$root/build/windows" "$windows32"
if [ -f "$root/build/windows/bin/talvenor.exe" ] && [ -f "$root/build/windows/bin/talvenor-bench-startup-calls.exe" ]; then
  # Single starts under Wine spread widely: 61 runs each, so that a median settles.
  run bench/startup-wine.sh "$root/build/windows" 61 "$windows32"
  run bench/exe-sizes.sh "$root/build/windows"
else
  echo "run-all: no Windows build in build/windows (the windows preset, configured and built; build/windows32 for the 32-bit figures); its start-up is not measured" | tee -a "$log"
fi

echo
echo "ratios against the floors measured in this run:"
grep '^== ' "$log" || true
exit "$failed"
