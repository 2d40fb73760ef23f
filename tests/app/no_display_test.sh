#!/usr/bin/env bash
# The request tool started where no window can be opened: one line on standard error
# that says so and why, status 1, no abort and no core file. Usage:
# no_display_test.sh path/to/talvenor
set -uo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A display number no server listens on.
n=700
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done

status=0
check() {  # what, expected words, environment settings...
  local what=$1 words=$2
  shift 2
  mkdir -p "$work/$what"
  (cd "$work/$what" && ulimit -c unlimited 2>/dev/null
   exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE "$@" \
     timeout --kill-after=5 30 "$tool") >"$work/$what.out" 2>"$work/$what.err" </dev/null
  local code=$?
  local lines
  lines=$(wc -l <"$work/$what.err")
  if [ "$code" -ne 1 ]; then
    echo "$what: status $code, expected 1" >&2; status=1
  fi
  if [ "$lines" -ne 1 ] || ! grep -q "^talvenor: cannot open a window: .*$words" "$work/$what.err"; then
    echo "$what: expected one line naming $words on standard error, got:" >&2
    cat "$work/$what.err" >&2; status=1
  fi
  if [ -n "$(ls -A "$work/$what")" ]; then
    echo "$what: left files behind (a core?):" >&2; ls -A "$work/$what" >&2; status=1
  fi
}

check no-display "neither DISPLAY nor WAYLAND_DISPLAY is set"
check refused "the display :$n refused the connection" DISPLAY=":$n"
[ "$status" -eq 0 ] && echo "no window: one line, status 1, no core"
exit "$status"
