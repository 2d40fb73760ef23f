#!/bin/sh
# Runs a Windows program under Wine in the private prefix of this test run (made by
# the wine_prefix test fixture): wine-run.sh PROGRAM.exe ARGS...
# The program's output goes to files first and is copied out after it ended, since
# Wine's background processes would keep an inherited pipe open.
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run.sh: WINEPREFIX is not set" >&2
  exit 2
fi
export WINEDEBUG=-all
# Every program of the run on the run's one display (see wine-prefix.sh).
display_file="$(dirname "$WINEPREFIX")/display"
if [ -s "$display_file" ]; then
  DISPLAY=$(cat "$display_file")
  export DISPLAY
fi
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
wine "$@" >"$out" 2>"$err" </dev/null
status=$?
cat "$out"
cat "$err" >&2
exit $status
