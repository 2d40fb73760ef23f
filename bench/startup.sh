#!/usr/bin/env bash
# The request tool from process start until its window "Zemora Key Request" is
# mapped on an Xvfb display, against a minimal Qt Widgets program showing one empty
# dialog, built in the same tree with the same flags. Both are watched from outside
# with xdotool, so neither program is changed for the measurement.
# Usage: bench/startup.sh [BUILD_DIR [RUNS]]   (default build/bench, 15 runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/bench}" && pwd)
runs=${2:-15}
tool=$build/bin/talvenor
floor=$build/bin/talvenor-bench-empty-dialog
for program in "$tool" "$floor"; do
  [ -x "$program" ] || { echo "startup.sh: $program is missing; build the bench preset first" >&2; exit 2; }
done
for command in Xvfb xdotool; do
  command -v "$command" >/dev/null || { echo "startup.sh: $command is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
[ -s "$work/display" ] || { echo "startup.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=":$(cat "$work/display")"
export DISPLAY
unset QT_QPA_PLATFORM
# The tool's working folder and home: nothing it might write lands in the tree.
export HOME=$work/home
mkdir -p "$HOME"

now_ns() { date +%s%N; }

# Starts PROGRAM, waits until a mapped window titled exactly TITLE exists, and
# prints the milliseconds that took. xdotool's own --sync waits half a second
# between its searches, too coarse here, so the search is repeated every 5 ms.
# Gives 3 when the program ended before showing its window.
try_time_to_map() {
  local program=$1 title=$2 start pid elapsed
  start=$(now_ns)
  (cd "$HOME" && exec "$program") >"$work/program.log" 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" 2>/dev/null || true
      return 3
    fi
    if [ $(( $(now_ns) - start )) -gt 30000000000 ]; then
      kill "$pid" 2>/dev/null || true
      echo "startup.sh: no window \"$title\" from $program within 30 s; it wrote:" >&2
      cat "$work/program.log" >&2
      exit 1
    fi
    sleep 0.005
  done
  elapsed=$(( $(now_ns) - start ))
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v ns="$elapsed" 'BEGIN { printf "%.1f\n", ns / 1e6 }'
}

# Now and then Xvfb refuses a new client ("could not connect to display"), the
# floor as often as the tool; such a start is taken again, and counted.
retries=0
time_to_map() {
  for _ in 1 2 3; do
    if try_time_to_map "$@"; then return 0; fi
    retries=$((retries + 1))
    echo "startup.sh: $1 ended before its window appeared: $(head -n 1 "$work/program.log")" >&2
  done
  echo "startup.sh: $1 failed to start three times in a row" >&2
  exit 1
}

# One start of each first, so that both find the libraries and fonts cached.
time_to_map "$tool" "Zemora Key Request" >/dev/null
time_to_map "$floor" "Talvenor Empty Dialog" >/dev/null
for _ in $(seq "$runs"); do
  time_to_map "$floor" "Talvenor Empty Dialog" >"$work/one" && cat "$work/one" >>"$work/floor"
  time_to_map "$tool" "Zemora Key Request" >"$work/one" && cat "$work/one" >>"$work/tool"
done

median() {
  sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
tool_ms=$(median "$work/tool")
floor_ms=$(median "$work/floor")
echo "startup.sh: median of $runs runs until the window is mapped: talvenor $tool_ms ms, empty Qt dialog $floor_ms ms"
echo "startup.sh: talvenor runs (ms): $(tr '\n' ' ' <"$work/tool")"
echo "startup.sh: empty dialog runs (ms): $(tr '\n' ' ' <"$work/floor")"
echo "startup.sh: starts taken again after the display refused the program: $retries"
awk -v t="$tool_ms" -v f="$floor_ms" 'BEGIN {
  r = t / f
  printf "== %-48s %8.2f x the empty Qt dialog (wall time); goal at most 1.1 x: %s\n",
    "talvenor start-up until its window is mapped", r, (r <= 1.1) ? "met" : "MISSED"
}'
