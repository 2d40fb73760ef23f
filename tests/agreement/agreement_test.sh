#!/bin/sh
# The Linux and the Windows programs agree on request files: each build's writer
# gives the same bytes, and each build's reader gives the same record and JSON for
# either file.
# Usage: agreement_test.sh EMULATOR WINDOWS_BIN LINUX_BIN KEYFILE
# Exits 77 (skipped) when the Linux build is not there.
set -eu
emulator=$1 windows=$2 linux=$3 key=$4
if [ ! -x "$linux/talvenor-read" ] || [ ! -x "$linux/write_request" ]; then
  echo "no Linux build with talvenor-read and write_request in $linux" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# Windows console output ends its lines with CR LF; compare the lines themselves.
win() { "$emulator" "$@" >"$work/out" 2>"$work/err"; status=$?; tr -d '\r' <"$work/out"; return $status; }

"$linux/write_request" "$key" "$work/linux.qrx"
win "$windows/write_request.exe" "$key" "$work/windows.qrx" >/dev/null
if ! cmp "$work/linux.qrx" "$work/windows.qrx"; then
  echo "the two builds wrote different bytes" >&2
  fail=1
fi

for request in linux windows; do
  file="$work/$request.qrx"
  for format in "" --json; do
    "$linux/talvenor-read" --key "$key" $format "$file" >"$work/by-linux" || { echo "Linux reader failed on $request.qrx" >&2; fail=1; }
    win "$windows/talvenor-read.exe" --key "$key" $format "$file" >"$work/by-windows" || { echo "Windows reader failed on $request.qrx" >&2; cat "$work/err" >&2; fail=1; }
    if ! diff -u "$work/by-linux" "$work/by-windows"; then
      echo "the readers disagree on $request.qrx ${format:-(listing)}" >&2
      fail=1
    fi
  done
done

# Without --key the Windows reader takes the request.key beside it.
win "$windows/talvenor-read.exe" --json "$work/linux.qrx" >"$work/default-key" || { echo "Windows reader without --key failed" >&2; cat "$work/err" >&2; fail=1; }
"$linux/talvenor-read" --key "$key" --json "$work/linux.qrx" | diff -u - "$work/default-key" || fail=1

# The record itself, whoever wrote it: the listings differ only in the file name.
"$linux/talvenor-read" --key "$key" --json "$work/linux.qrx" | sed 's|linux\.qrx|X|' >"$work/a"
"$linux/talvenor-read" --key "$key" --json "$work/windows.qrx" | sed 's|windows\.qrx|X|' >"$work/b"
diff -u "$work/a" "$work/b" || { echo "the records differ" >&2; fail=1; }
grep -q '"name":"Zem\\u00f6ra\|"name":"Zemöra' "$work/a" || { echo "unexpected record: $(cat "$work/a")" >&2; fail=1; }
exit $fail
