#!/usr/bin/env bash
# The reader's listing of 1,000 requests written to the null device against the same
# written to a file, in alternating runs: the Linux talvenor-read (bench preset),
# and talvenor-read.exe of both Windows widths under Wine (windows and windows32
# presets, where built), where the null device is a character device that the C
# run-time by itself would write byte by byte. A file is the floor: the same bytes,
# which the system takes in blocks. Prints the median time of each, the ratio of the
# medians and the spread of the ratios of the single pairs.
# Usage: bench/reader-output.sh [BENCH_DIR [RUNS [WINDOWS_DIR [WINDOWS32_DIR]]]]
#   (default build/bench, 9 runs, build/windows, build/windows32)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/bench}" && pwd)
runs=${2:-9}
absolute() { if [ -d "$1" ]; then (cd "$1" && pwd); else echo "$1"; fi; }
windows=$(absolute "${3:-$root/build/windows}")
windows32=$(absolute "${4:-$root/build/windows32}")
name=reader-output.sh
count=1000
maker=$build/bin/talvenor-bench-requests
[ -x "$maker" ] || { echo "$name: $maker is missing; build the bench preset first" >&2; exit 2; }

work=$(mktemp -d)
cleanup() {
  if [ -d "$work/prefix" ]; then WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/requests"
"$maker" "$work/requests" "$count" >/dev/null
# Relative names, so that a thousand of them stay within Windows' 32,767 characters
# of command line.
cd "$work/requests"
files=(*.qrx)
cat "${files[@]}" >/dev/null

TIMEFORMAT='%3R %3U %3S'
measure() {  # NAME TARGET COMMAND...: appends "wall processor" to $work/NAME
  local t target=$2
  t=$( { time "${@:3}" >"$target"; } 2>&1 )
  read -r wall user sys <<<"$t"
  awk -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN { print w, u + s }' >>"$work/$1"
}
median() {  # FILE COLUMN
  sort -g -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# compare LABEL COLUMN GOAL COMMAND...: COLUMN 1 wall time, 2 processor time.
compare() {
  local label=$1 column=$2 goal=$3 key
  shift 3
  key=$(echo "$label" | tr -c 'a-z0-9\n' '_')
  "$@" "${files[@]}" >"$work/check.out" || { echo "$name: $label failed on the requests" >&2; exit 1; }
  rm -f "$work/$key.null" "$work/$key.file"
  for _ in $(seq "$runs"); do
    measure "$key.null" /dev/null "$@" "${files[@]}"
    measure "$key.file" "$work/listing.out" "$@" "${files[@]}"
  done
  cmp -s "$work/check.out" "$work/listing.out" || { echo "$name: $label wrote two different listings" >&2; exit 1; }
  local null file spread what
  null=$(median "$work/$key.null" "$column")
  file=$(median "$work/$key.file" "$column")
  spread=$(paste -d' ' "$work/$key.null" "$work/$key.file" |
    awk -v c="$column" '{ r = $c / $(c + 2); if (NR == 1 || r < lo) lo = r; if (NR == 1 || r > hi) hi = r }
                        END { printf "%.2f-%.2f", lo, hi }')
  what=$([ "$column" = 1 ] && echo "wall" || echo "processor")
  printf '%s: %s, median of %d runs (%s time): null device %.3f s (%s to %s), a file %.3f s (%s to %s)\n' \
    "$name" "$label" "$runs" "$what" "$null" \
    "$(sort -g -k"$column" "$work/$key.null" | head -1 | cut -d' ' -f"$column")" \
    "$(sort -g -k"$column" "$work/$key.null" | tail -1 | cut -d' ' -f"$column")" "$file" \
    "$(sort -g -k"$column" "$work/$key.file" | head -1 | cut -d' ' -f"$column")" \
    "$(sort -g -k"$column" "$work/$key.file" | tail -1 | cut -d' ' -f"$column")"
  awk -v n="$null" -v f="$file" -v g="$goal" -v l="$label" -v s="$spread" -v w="$what" 'BEGIN {
    r = n / f
    printf "== %-48s %8.2f x a file (%s time; single pairs %s); goal at most %.2f x: %s\n",
      l ", 1,000 requests to the null device", r, w, s, g, (r <= g) ? "met" : "MISSED"
  }'
}

# Linux: processor time, as bench/reader.sh takes it.
compare "talvenor-read" 2 1.05 "$build/bin/talvenor-read"

# Windows: wall time, since much of a Wine program's work is done by the wineserver,
# another process. One private prefix with a persistent server for both widths.
wine_widths=()
[ -f "$windows/bin/talvenor-read.exe" ] && wine_widths+=("$windows")
[ -f "$windows32/bin/talvenor-read.exe" ] && wine_widths+=("$windows32")
if [ ${#wine_widths[@]} -eq 0 ] || ! command -v wine >/dev/null; then
  echo "$name: no Windows build in $windows or $windows32, or no wine; the Windows reader is not measured"
  exit 0
fi
export WINEPREFIX=$work/prefix WINEDEBUG=-all DISPLAY=
wine wineboot -i >"$work/wineboot.log" 2>&1 </dev/null || { cat "$work/wineboot.log" >&2; exit 1; }
wineserver -w
wineserver -p
for dir in "${wine_widths[@]}"; do
  bits=64 strip=${TALVENOR_STRIP:-x86_64-w64-mingw32-strip}
  if [ "$dir" = "$windows32" ]; then bits=32 strip=${TALVENOR_STRIP32:-i686-w64-mingw32-strip}; fi
  # Stripped, with its key beside it, as installed.
  mkdir -p "$work/app$bits"
  "$strip" --strip-all -o "$work/app$bits/talvenor-read.exe" "$dir/bin/talvenor-read.exe"
  cp "$dir/bin/request.key" "$work/app$bits/"
  compare "$bits-bit talvenor-read.exe under Wine" 1 1.2 wine "$work/app$bits/talvenor-read.exe"
done
