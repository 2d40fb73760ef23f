#!/bin/sh
# A request written over a file in a folder that takes no new file (immutable,
# chattr +i): the built talvenor-request.exe writes the existing file where it lies,
# as the Linux build does, and a new file there is the described open failure.
# Usage: in_place_test.sh WINE_RUN BIN_DIR (in the run's prefix). Skipped (77) where
# no folder can be made immutable (not root, or a file system without the flag).
set -u
wine_run=$1 bin=$2
work=$(mktemp -d)
folder=$work/fixed
mkdir "$folder"
printf old >"$folder/r.qrx"
cleanup() {
  chattr -i "$folder" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
if ! chattr +i "$folder" 2>/dev/null; then
  echo "no immutable folder here: skipped"
  exit 77
fi
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

"$wine_run" "$bin/talvenor-request.exe" --name Ann --company Acme --quiet -o "$folder/r.qrx" >"$work/out" 2>"$work/err"
status=$?
[ $status -eq 0 ] || fail "over the existing file: status $status, $(cat "$work/err")"
[ "$(ls -A "$folder")" = "r.qrx" ] || fail "the folder holds $(ls -A "$folder")"
"$wine_run" "$bin/talvenor-read.exe" --json "$folder/r.qrx" >"$work/read" 2>"$work/err"
status=$?
{ [ $status -eq 0 ] && grep -q '"Ann"' "$work/read"; } || fail "read back: status $status, $(cat "$work/err" "$work/read")"

"$wine_run" "$bin/talvenor-request.exe" --name Ann --company Acme -o "$folder/new.qrx" >"$work/out" 2>"$work/err"
status=$?
tr -d '\r' <"$work/err" | head -2 >"$work/lines"
printf 'talvenor-request: Could not open file.\ntalvenor-request: Error writing SoftKey request file.\n' >"$work/want"
{ [ $status -eq 1 ] && cmp -s "$work/lines" "$work/want"; } || fail "a new file: status $status, $(cat "$work/err")"
[ ! -e "$folder/new.qrx" ] || fail "new.qrx was made"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "written in place where the folder takes no new file"
