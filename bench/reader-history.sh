#!/usr/bin/env bash
# talvenor-read --history recording 100,000 request files into a new SQLite history,
# against the same reader reading the same files without a history (the floor). Each
# file is one input and so one transaction, as on a desk; the files go 5,000 to a call
# (xargs), so that each call opens the history as a desk's run does. Wall time counts
# (the database's writes and syncs are the cost); the median of RUNS alternating runs.
# Usage: bench/reader-history.sh [BUILD_DIR [RUNS [COUNT]]]   (default build/bench, 3 runs, 100000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/bench}" && pwd)
runs=${2:-3}
count=${3:-100000}
reader=$build/bin/talvenor-read
maker=$build/bin/talvenor-bench-requests
for program in "$reader" "$maker"; do
  [ -x "$program" ] || { echo "reader-history.sh: $program is missing; build the bench preset first" >&2; exit 2; }
done

# Each request from a machine of its own, made once and kept for later runs.
requests=$build/bench-history-requests
if [ "$(find "$requests" -name '*.qrx' 2>/dev/null | wc -l)" -ne "$count" ]; then
  rm -rf "$requests"
  mkdir -p "$requests"
  echo "reader-history.sh: writing $count requests into $requests"
  "$maker" "$requests" "$count" machines
fi
cd "$requests"
find . -name '*.qrx' -printf '%f\n' | sort >"$build/bench-history-list"
list=$build/bench-history-list
xargs cat <"$list" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
TIMEFORMAT='%3R %3U %3S'
measure() {  # NAME COMMAND... : appends "wall cpu" to $work/NAME
  local t
  t=$( { time "${@:2}" >/dev/null; } 2>&1 )
  read -r wall user sys <<<"$t"
  awk -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN { print w, u + s }' >>"$work/$1"
}
plain() { xargs -n 5000 "$reader" <"$list"; }
recorded() {
  rm -f "$work/h.db" "$work/h.db-wal" "$work/h.db-shm"
  xargs -n 5000 "$reader" --history "$work/h.db" <"$list"
}
# Once unmeasured: every file must read, and the history must hold each once.
plain >/dev/null || { echo "reader-history.sh: the reader failed on the requests" >&2; exit 1; }
recorded >/dev/null || { echo "reader-history.sh: the reader failed to record the requests" >&2; exit 1; }
# A row of the export begins with its time; a cell of the system lines spans lines.
held=$("$reader" --history "$work/h.db" --history-export | grep -c '^[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]T')
[ "$held" -eq "$count" ] || { echo "reader-history.sh: the history holds $held rows, not $count" >&2; exit 1; }
for _ in $(seq "$runs"); do
  measure plain plain
  measure recorded recorded
done

median() {  # FILE COLUMN
  sort -g -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
spread() {  # FILE COLUMN: lowest and highest
  sort -g -k"$2" "$1" | awk -v c="$2" 'NR == 1 { lo = $c } { hi = $c } END { printf "%.3f-%.3f", lo, hi }'
}
plain_wall=$(median "$work/plain" 1) recorded_wall=$(median "$work/recorded" 1)
plain_cpu=$(median "$work/plain" 2) recorded_cpu=$(median "$work/recorded" 2)
printf 'reader-history.sh: median of %d runs, %d files: without a history %.3f s wall (%s), %.3f s processor; with --history %.3f s wall (%s), %.3f s processor\n' \
  "$runs" "$count" "$plain_wall" "$(spread "$work/plain" 1)" "$plain_cpu" "$recorded_wall" "$(spread "$work/recorded" 1)" "$recorded_cpu"
awk -v rw="$recorded_wall" -v pw="$plain_wall" -v rc="$recorded_cpu" -v pc="$plain_cpu" -v n="$count" 'BEGIN {
  r = rw / pw
  printf "== %-48s %8.2f x without (wall time; processor time %.2f x); goal at most 2.00 x: %s\n",
    "talvenor-read --history, " n " requests (SQLite)", r, rc / pc, (r <= 2.0) ? "met" : "MISSED"
}'
