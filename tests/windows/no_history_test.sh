#!/usr/bin/env bash
# talvenor-read.exe keeps no request history: --history, alone and with each query,
# says so on standard error, prints nothing, exits 1 and makes no file.
#   no_history_test.sh TALVENOR-READ.exe REQUEST_FORGE.exe
# Runs in the run's Wine prefix (WINEPREFIX); output goes to files, never a pipe.
set -uo pipefail
reader=$1 forge=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all
display_file="$(dirname "$WINEPREFIX")/display"
if [ -s "$display_file" ]; then
  DISPLAY=$(cat "$display_file")
  export DISPLAY
fi
wine "$forge" normal "$work/normal.qrx" >"$work/forge.out" 2>&1 ||
  { cat "$work/forge.out"; echo "FAIL: request_forge.exe normal"; exit 1; }
failed=0
expected="talvenor-read: the request history is not available in this build"
for args in "$work/normal.qrx" "--json $work/normal.qrx" "--table $work/normal.qrx" "--history-export" \
            "--history-customer Ann" "--history-machine 1"; do
  # shellcheck disable=SC2086
  wine "$reader" --history "$work/history.db" $args >"$work/out" 2>"$work/err"
  status=$?
  err=$(tr -d '\r' <"$work/err")
  if [ "$status" -ne 1 ] || [ -s "$work/out" ] || [ "$err" != "$expected" ] || [ -e "$work/history.db" ]; then
    echo "FAIL: --history $args: status $status, out $(wc -c <"$work/out") bytes, err: $err"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "PASS: --history says this build has none"
exit "$failed"
