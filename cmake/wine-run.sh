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
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
wine "$@" >"$out" 2>"$err" </dev/null
status=$?
cat "$out"
cat "$err" >&2
exit $status
