# Shared by bench/startup.sh and bench/startup-wine.sh (sourced, not run): a private
# Xvfb display, and the time from a program's start until its window is mapped,
# watched from outside with xdotool, so that no program is changed for the
# measurement. The caller sets `work` (a scratch folder), `name` (for messages) and
# `label` (the summary line's name of what is measured).

for command in Xvfb xdotool; do
  command -v "$command" >/dev/null || { echo "$name: $command is not installed" >&2; exit 2; }
done

xvfb=
stop_display() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
}

# Starts Xvfb on a free display and exports DISPLAY.
start_display() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
  done
  [ -s "$work/display" ] || { echo "$name: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  DISPLAY=":$(cat "$work/display")"
  export DISPLAY
}

now_ns() { date +%s%N; }

# try_time_to_map TITLE COMMAND...: starts COMMAND in $HOME, waits until a mapped
# window titled exactly TITLE exists, and prints the milliseconds that took.
# xdotool's own --sync waits half a second between its searches, too coarse here, so
# the search is repeated every 5 ms. Gives 3 when the program ended before showing
# its window.
try_time_to_map() {
  local title=$1 start pid elapsed
  shift
  start=$(now_ns)
  (cd "$HOME" && exec "$@") >"$work/program.log" 2>&1 </dev/null &
  pid=$!
  until xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" 2>/dev/null || true
      return 3
    fi
    if [ $(( $(now_ns) - start )) -gt 30000000000 ]; then
      kill "$pid" 2>/dev/null || true
      echo "$name: no window \"$title\" from $* within 30 s; it wrote:" >&2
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
    echo "$name: ${*:2} ended before its window appeared: $(head -n 1 "$work/program.log")" >&2
  done
  echo "$name: ${*:2} failed to start three times in a row" >&2
  exit 1
}

median() {
  sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# quartiles FILE [FORMAT]: the first and third quartile of the numbers in FILE, one
# a line (linear between the two nearest ranks), as "Q1 to Q3" (each as FORMAT, %.1f).
quartiles() {
  sort -g "$1" | awk -v f="${2:-%.1f}" '{ v[NR] = $1 }
    function q(p,   h, l) { h = (NR - 1) * p + 1; l = int(h); return (l >= NR) ? v[NR] : v[l] + (h - l) * (v[l + 1] - v[l]) }
    END { printf f " to " f "\n", q(0.25), q(0.75) }'
}

# pair_ratios A B: the ratios of line i of A to line i of B, one a line (single
# alternating starts of two programs).
pair_ratios() {
  paste "$1" "$2" | awk '$2 > 0 { printf "%.4f\n", $1 / $2 }'
}

# compare RUNS TOOL_TITLE FLOOR_TITLE FLOOR_WORDS GOAL -- TOOL_COMMAND... -- FLOOR_COMMAND...
#         [-- REFERENCE_TITLE REFERENCE_WORDS REFERENCE_GOAL REFERENCE_COMMAND...]...
# One start of each first, so that all find their files cached; then RUNS starts of
# each, alternating; then the medians, every run, and the tool's ratio against GOAL.
# Each reference (another floor, or a peer program) is set against the tool as well:
# the tool's ratio to it against REFERENCE_GOAL, or "-" for none, in which case the
# reference's own ratio to the floor is printed too.
compare() {
  local runs=$1 tool_title=$2 floor_title=$3 floor_words=$4 goal=$5
  shift 6
  local tool=() floor=()
  while [ "$1" != -- ]; do tool+=("$1"); shift; done
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do floor+=("$1"); shift; done
  # The references, flat: ref_args holds every command's words; ref_start and
  # ref_count say where each command lies in it.
  local ref_titles=() ref_words=() ref_goals=() ref_start=() ref_count=() ref_args=()
  while [ $# -gt 0 ]; do
    shift
    ref_titles+=("$1") ref_words+=("$2") ref_goals+=("$3")
    shift 3
    ref_start+=("${#ref_args[@]}")
    local n=0
    while [ $# -gt 0 ] && [ "$1" != -- ]; do ref_args+=("$1"); shift; n=$((n + 1)); done
    ref_count+=("$n")
  done
  local i refs=${#ref_titles[@]}
  reference() { time_to_map "${ref_titles[$1]}" "${ref_args[@]:${ref_start[$1]}:${ref_count[$1]}}"; }

  time_to_map "$tool_title" "${tool[@]}" >/dev/null
  time_to_map "$floor_title" "${floor[@]}" >/dev/null
  for ((i = 0; i < refs; i++)); do reference "$i" >/dev/null; : >"$work/reference$i"; done
  : >"$work/tool"
  : >"$work/floor"
  for _ in $(seq "$runs"); do
    time_to_map "$floor_title" "${floor[@]}" >"$work/one" && cat "$work/one" >>"$work/floor"
    time_to_map "$tool_title" "${tool[@]}" >"$work/one" && cat "$work/one" >>"$work/tool"
    for ((i = 0; i < refs; i++)); do
      reference "$i" >"$work/one" && cat "$work/one" >>"$work/reference$i"
    done
  done
  local tool_ms floor_ms ref_ms
  tool_ms=$(median "$work/tool")
  floor_ms=$(median "$work/floor")
  echo "$name: median of $runs runs until the window is mapped: the tool $tool_ms ms, $floor_words $floor_ms ms"
  echo "$name: the tool's runs (ms): $(tr '\n' ' ' <"$work/tool")"
  echo "$name: $floor_words runs (ms): $(tr '\n' ' ' <"$work/floor")"
  local ref_ms_all=()
  for ((i = 0; i < refs; i++)); do
    ref_ms=$(median "$work/reference$i")
    ref_ms_all+=("$ref_ms")
    echo "$name: ${ref_words[$i]} median $ref_ms ms, runs (ms): $(tr '\n' ' ' <"$work/reference$i")"
  done
  local tool_q floor_q pairs_q pairs_median
  tool_q=$(quartiles "$work/tool")
  floor_q=$(quartiles "$work/floor")
  pair_ratios "$work/tool" "$work/floor" >"$work/pairs"
  pairs_median=$(median "$work/pairs")
  pairs_q=$(quartiles "$work/pairs" %.2f)
  echo "$name: middle half (interquartile range) of the runs: the tool $tool_q ms, $floor_words $floor_q ms"
  echo "$name: the tool over $floor_words in single alternating pairs: median $(printf '%.2f' "$pairs_median"), middle half $pairs_q"
  echo "$name: starts taken again after the display refused the program: $retries"
  ratio_line() {  # ratio_line NUMERATOR DENOMINATOR WHAT AGAINST GOAL
    awk -v t="$1" -v f="$2" -v what="$3" -v floor="$4" -v g="$5" 'BEGIN {
      r = t / f
      if (g == "-")
        printf "== %-48s %8.2f x %s (wall time); no goal\n", what, r, floor
      else
        printf "== %-48s %8.2f x %s (wall time); goal at most %s x: %s\n", what, r, floor, g, (r <= g) ? "met" : "MISSED"
    }'
  }
  ratio_line "$tool_ms" "$floor_ms" "$label" "$floor_words" "$goal"
  echo "==   spread: single pairs' ratios median $(printf '%.2f' "$pairs_median"), middle half $pairs_q; runs' middle half $tool_q ms against $floor_q ms"
  for ((i = 0; i < refs; i++)); do
    if [ "${ref_goals[$i]}" = - ]; then
      ratio_line "${ref_ms_all[$i]}" "$floor_ms" "${ref_words[$i]} until mapped" "$floor_words" -
    fi
    ratio_line "$tool_ms" "${ref_ms_all[$i]}" "the tool until mapped" "${ref_words[$i]}" "${ref_goals[$i]}"
  done
}
