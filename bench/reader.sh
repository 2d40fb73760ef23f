#!/usr/bin/env bash
# The reader deciphering and loading 10,000 request files in one call, against cat
# of the same files to /dev/null. Prints the median of several alternating runs,
# processor time (user + system) and wall time, and their ratios.
# Usage: bench/reader.sh [BUILD_DIR [RUNS]]   (default build/bench, 9 runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/bench}" && pwd)
runs=${2:-9}
count=10000
reader=$build/bin/talvenor-read
maker=$build/bin/talvenor-bench-requests
for program in "$reader" "$maker"; do
  [ -x "$program" ] || { echo "reader.sh: $program is missing; build the bench preset first" >&2; exit 2; }
done

# The requests are made once and kept for later runs.
requests=$build/bench-requests
if [ "$(find "$requests" -name '*.qrx' 2>/dev/null | wc -l)" -ne "$count" ]; then
  rm -rf "$requests"
  mkdir -p "$requests"
  echo "reader.sh: writing $count requests into $requests"
  "$maker" "$requests" "$count"
fi
files=("$requests"/*.qrx)
bytes=$(cat "${files[@]}" | wc -c)
echo "reader.sh: $count request files, $bytes bytes in all"

# Warm the page cache and check that every file loads.
cat "${files[@]}" >/dev/null
"$reader" "${files[@]}" >/dev/null || { echo "reader.sh: the reader failed on the requests" >&2; exit 1; }

TIMEFORMAT='%3R %3U %3S'
measure() {  # NAME COMMAND... : appends "wall cpu" to $work/NAME
  local t
  t=$( { time "${@:2}" >/dev/null; } 2>&1 )
  read -r wall user sys <<<"$t"
  awk -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN { print w, u + s }' >>"$work/$1"
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for _ in $(seq "$runs"); do
  measure cat cat "${files[@]}"
  measure reader "$reader" "${files[@]}"
done

median() {  # FILE COLUMN
  sort -g -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
cat_wall=$(median "$work/cat" 1) cat_cpu=$(median "$work/cat" 2)
reader_wall=$(median "$work/reader" 1) reader_cpu=$(median "$work/reader" 2)
printf 'reader.sh: median of %d runs: cat %.3f s wall, %.3f s processor; talvenor-read %.3f s wall, %.3f s processor\n' \
  "$runs" "$cat_wall" "$cat_cpu" "$reader_wall" "$reader_cpu"
awk -v rc="$reader_cpu" -v cc="$cat_cpu" -v rw="$reader_wall" -v cw="$cat_wall" 'BEGIN {
  r = rc / cc
  printf "== %-48s %8.2f x cat (processor time; wall time %.2f x); goal at most 1.50 x: %s\n",
    "talvenor-read, 10,000 requests in one call", r, rw / cw, (r <= 1.5) ? "met" : "MISSED"
}'
