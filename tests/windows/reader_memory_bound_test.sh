#!/usr/bin/env bash
# talvenor-read.exe holds every way a request is read to the reader's memory bound,
# as the Linux build does: a request of 15 MiB of empty string array elements (one
# byte each in the file, a string each in memory) is refused, listed, as JSON,
# checked, from standard input and on either side of --compare, and a normal request
# still reads in each of those ways.
#   reader_memory_bound_test.sh TALVENOR-READ.exe REQUEST_FORGE.exe
# Runs in the run's Wine prefix (WINEPREFIX); output goes to files, never a pipe.
set -uo pipefail
reader=$1 forge=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all
# Every program of the run on the run's one display (cmake/wine-prefix.sh): the first
# program started in the prefix starts its desktop, which every later window needs.
display_file="$(dirname "$WINEPREFIX")/display"
if [ -s "$display_file" ]; then
  DISPLAY=$(cat "$display_file")
  export DISPLAY
fi

# Plaintext up to the system description lines, then a count of 15 MiB elements and
# as many empty 8-bit strings.
elements=$((15 * 1048576))
upto_array='00 00000000 01000000 FFFEFF00 01000000 FFFEFF00 01000000 FFFEFF00 01000000 FFFEFF00 FFFEFF00 FFFEFF00'
count=$(printf 'FFFF%02X%02X%02X%02X' $((elements & 255)) $((elements >> 8 & 255)) $((elements >> 16 & 255)) $((elements >> 24)))
# shellcheck disable=SC2086
wine "$forge" cipher "$work/empty-elements.qrx" $upto_array "$count" "00*$elements" >"$work/forge.out" 2>&1 ||
  { cat "$work/forge.out"; echo "FAIL: request_forge.exe cipher"; exit 1; }
wine "$forge" normal "$work/normal.qrx" >"$work/forge.out" 2>&1 ||
  { cat "$work/forge.out"; echo "FAIL: request_forge.exe normal"; exit 1; }
hostile=$work/empty-elements.qrx normal=$work/normal.qrx
echo "hostile request: $(stat -c %s "$hostile") bytes"

refused="cannot be read: holding and printing its record would take more memory than the reader allows"
failed=0
# way: reader arguments | standard input | the file the refusal names
ways=(
  "$hostile|/dev/null|$hostile"
  "--json $hostile|/dev/null|$hostile"
  "--check $hostile|/dev/null|$hostile"
  "-|$hostile|standard input"
  "--compare $hostile $normal|/dev/null|$hostile"
  "--compare $normal $hostile|/dev/null|$hostile"
  "--json --compare $normal -|$hostile|standard input"
)
for way in "${ways[@]}"; do
  IFS='|' read -r words input named <<<"$way"
  # shellcheck disable=SC2086
  timeout 120 wine "$reader" $words <"$input" >"$work/out" 2>"$work/err"
  status=$?
  what=${words//$work\//}${input:+ <${input##*/}}
  if [ "$status" -eq 1 ] && tr -d '\r' <"$work/err" | grep -qF "$named $refused"; then
    echo "$what: refused: ok"
  else
    echo "FAIL: $what gave status $status; expected 1 with \"$named $refused\". It said:"
    cat "$work/err"
    failed=1
  fi
  # The same way on the normal request reads it (3: the sample record is doubtful).
  normal_words=${words//$hostile/$normal}
  normal_input=$input
  [ "$input" = "$hostile" ] && normal_input=$normal
  # shellcheck disable=SC2086
  timeout 120 wine "$reader" $normal_words <"$normal_input" >"$work/out" 2>"$work/err"
  status=$?
  case "$status" in
    0|3) ;;
    *) echo "FAIL: ${normal_words//$work\//} on the normal request gave status $status:"; cat "$work/err"; failed=1 ;;
  esac
done
exit "$failed"
