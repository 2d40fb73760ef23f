#!/usr/bin/env bash
# The reader's peak resident memory for hostile requests of a few hundred bytes,
# whose length prefixes claim gigabytes, stays within a few megabytes of its peak
# for a normal request; for requests of a megabyte that hold one string per byte,
# within the program's start-up peak plus 12 MiB plus 4 times the file's size (16 MiB
# plus 4 times when the program started in 4 MiB) in both output modes; and endless or
# oversized inputs end at once at the size limit.
# Usage: reader_memory_test.sh READER FORGE PEAK_RSS
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 READER FORGE PEAK_RSS" >&2
  exit 2
fi
reader=$1 forge=$2 peak=$3
slack_kib=4096
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Plaintext pieces, little-endian as the archive stores them.
head='00 00000000 01000000'            # leading byte, tag word, processor serial flag
empty='FFFEFF00'                       # the empty UTF-16 string
flag='01000000'
filler=$(printf '41%.0s' $(seq 300))   # 300 bytes of text, far short of any claim
abc='FFFEFF03610062006300'             # "abc"
upto_array="$head $empty $flag $empty $flag $empty $flag $empty $empty $empty"

declare -A hostile=(
  # UTF-16 string, 32-bit length 0x7FFFFFFF: 4 GiB of text claimed
  [utf16_len32]="$head FFFEFF FF FFFF FFFFFF7F $filler"
  # UTF-16 string, 64-bit length 0x7FFFFFFF: 4 GiB claimed
  [utf16_len64]="$head FFFEFF FF FFFF FFFFFFFF FFFFFF7F00000000 $filler"
  # 8-bit string, 32-bit length 0xFFFFFFFE: 4 GiB claimed
  [ansi_len32]="$head FF FFFF FEFFFFFF $filler"
  # 8-bit string, 64-bit length 0x7FFFFFFF: 2 GiB claimed
  [ansi_len64]="$head FF FFFF FFFFFFFF FFFFFF7F00000000 $filler"
  # the name, after complete earlier items, claims 4 GiB
  [late_string]="$head $empty $flag $empty $flag $empty $flag $empty FFFEFF FF FFFF FFFFFF7F $filler"
  # string array of 0x7FFFFFFF elements, then twenty short strings
  [array_count]="$upto_array FFFF FFFFFF7F $(printf "$abc%.0s" $(seq 20))"
  # string array of 65534 elements, each claiming 4 GiB: the first ends the load
  [array_of_claims]="$upto_array FEFF $(printf 'FFFEFFFFFFFFFFFFFF7F%.0s' $(seq 25))"
)

# Runs the reader on FILE (standard input from INPUT when given; FILE may be several
# words, as "--compare OLD NEW"), checks its exit status and, when given, that its
# error says MESSAGE; prints its peak in KiB.
peak_of() {
  local file=$1 expected=$2 message=${3:-} input=${4:-/dev/stdin} kib status
  # shellcheck disable=SC2086
  "$peak" "$work/result" "$reader" ${mode:-} $file <"$input" >"$work/stdout" 2>"$work/stderr"
  read -r kib status <"$work/result"
  if [ "$status" != "$expected" ] || { [ -n "$message" ] && ! grep -qF "$message" "$work/stdout" "$work/stderr"; }; then
    echo "FAIL: for $(basename "$file") the reader gave status $status; expected $expected${message:+ with \"$message\"}. It said:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  echo "$kib"
}

# The program's own peak before it reads anything: its code and the libraries it
# loads (mail, archives, the history's databases), which no input makes larger.
start=$(peak_of --version 0)
echo "start-up (--version): peak ${start} KiB"
"$forge" normal "$work/normal.qrx"
normal=0
for _ in 1 2 3; do
  kib=$(peak_of "$work/normal.qrx" 0)
  [ "$kib" -gt "$normal" ] && normal=$kib
done
echo "normal request ($(stat -c %s "$work/normal.qrx") bytes): peak ${normal} KiB"

failed=0
# As JSON, whose error object keeps the archive's own words also for the 8-bit
# strings, which no request holds ("not a request file" on standard error).
mode=--json
for name in $(printf '%s\n' "${!hostile[@]}" | sort); do
  # shellcheck disable=SC2086
  "$forge" cipher "$work/$name.qrx" ${hostile[$name]}
  # The load must stop at the end of the data, not for want of memory.
  kib=$(peak_of "$work/$name.qrx" 1 "An attempt was made to access $work/$name.qrx past its end.")
  bytes=$(stat -c %s "$work/$name.qrx")
  verdict=ok
  if [ "$kib" -gt $((normal + slack_kib)) ]; then
    verdict="FAIL: more than ${slack_kib} KiB above the normal request"
    failed=1
  fi
  printf '%s (%d bytes): peak %d KiB, %+d KiB against the normal request: %s\n' "$name" "$bytes" "$kib" $((kib - normal)) "$verdict"
done
mode=

# One element per input byte: the count claimed far beyond the data, or told
# honestly. Either is refused before the reader holds far more than the file, in
# every way a request is read: listed, as JSON, checked, from standard input, and as
# either side of a comparison (whose bound counts both files).
megabyte=1048576
declare -A amplifiers=(
  [claimed_array]="$upto_array FFFF FFFFFF7F 00*$megabyte"
  [honest_array]="$upto_array FFFF 00001000 00*$megabyte"
)
for name in $(printf '%s\n' "${!amplifiers[@]}" | sort); do
  # shellcheck disable=SC2086
  "$forge" cipher "$work/$name.qrx" ${amplifiers[$name]}
  file=$work/$name.qrx
  bytes=$(stat -c %s "$file")
  normal_bytes=$(stat -c %s "$work/normal.qrx")
  refused="cannot be read: holding and printing its record would take more memory"
  # way: reader options | FILE words | standard input | bytes the bound counts
  ways=(
    "|$file|/dev/stdin|$bytes"
    "--json|$file|/dev/stdin|$bytes"
    "--check|$file|/dev/stdin|$bytes"
    "|-|$file|$bytes"
    "--json|-|$file|$bytes"
    "--compare|$file $work/normal.qrx|/dev/stdin|$((bytes + normal_bytes))"
    "--compare|$work/normal.qrx $file|/dev/stdin|$((bytes + normal_bytes))"
    "--json --compare|$work/normal.qrx -|$file|$((bytes + normal_bytes))"
  )
  for way in "${ways[@]}"; do
    IFS='|' read -r mode words input counted <<<"$way"
    said=$([ "$input" = "$file" ] && echo "standard input" || echo "$file")
    bound=$((start + 12 * 1024 + 4 * counted / 1024))
    kib=$(peak_of "$words" 1 "$said $refused" "$input")
    verdict=ok
    if [ "${TALVENOR_MEMORY_ABSOLUTE_BOUND:-1}" = 0 ]; then
      verdict="not held to $bound KiB in an instrumented build"
    elif [ "$kib" -gt "$bound" ]; then
      verdict="FAIL: more than its start-up peak plus 12 MiB plus 4 times the size of the files read ($bound KiB)"
      failed=1
    fi
    printf '%s: %s (%d bytes read): peak %d KiB: %s\n' "$name" "${mode:+$mode }${words//$work\//}" "$counted" "$kib" "$verdict"
  done
done
mode=

# A request found in saved mail is loaded under the same bound, the mail counted as
# the file read.
for name in $(printf '%s\n' "${!amplifiers[@]}" | sort); do
  mail=$work/$name.eml
  {
    printf 'From: a@example.org\nSubject: request\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n'
    printf -- '--b\nContent-Type: application/octet-stream; name=%s.qrx\nContent-Transfer-Encoding: base64\n\n' "$name"
    base64 "$work/$name.qrx"
    printf -- '--b--\n'
  } >"$mail"
  counted=$(stat -c %s "$mail")
  bound=$((start + 12 * 1024 + 4 * counted / 1024))
  kib=$(peak_of "$mail" 1 "$mail > $name.qrx cannot be read: holding and printing its record would take more memory")
  verdict=ok
  if [ "${TALVENOR_MEMORY_ABSOLUTE_BOUND:-1}" = 0 ]; then
    verdict="not held to $bound KiB in an instrumented build"
  elif [ "$kib" -gt "$bound" ]; then
    verdict="FAIL: more than its start-up peak plus 12 MiB plus 4 times the size of the mail ($bound KiB)"
    failed=1
  fi
  printf '%s: in a mail (%d bytes read): peak %d KiB: %s\n' "$name" "$counted" "$kib" "$verdict"
done

# A refusal belongs to its file alone: the next file's failure keeps its own words.
peak_of "$work/claimed_array.qrx $work/missing.qrx" 1 "$work/missing.qrx cannot be opened: No such file or directory" >/dev/null
if grep -qF "$work/missing.qrx cannot be read: holding" "$work/stderr"; then
  echo "FAIL: the file after a refused one is said to be refused too" >&2
  cat "$work/stderr" >&2
  failed=1
fi
echo "after a refused file the next one's failure keeps its own words: ok"

# Inputs past the size limit end at the limit, with the limit's message.
truncate -s $((16 * megabyte + 1)) "$work/oversized.qrx"
mkfifo "$work/endless.fifo"
# The writer never stops by itself; the reader's end of the pipe going away ends it.
(yes >"$work/endless.fifo" 2>/dev/null || true) &
writer=$!
for input in "$work/oversized.qrx" "$work/endless.fifo"; do
  kib=$(peak_of "$input" 1 "$input is larger than 16 MiB, the most a request file may hold")
  printf '%s: refused at the limit, peak %d KiB: ok\n' "$input" "$kib"
done
# Endless devices: by name refused before a byte is read; as standard input read up
# to the limit.
for input in /dev/zero /dev/urandom; do
  kib=$(peak_of "$input" 1 "$input is a device, not a request file")
  printf '%s: refused as a device, peak %d KiB: ok\n' "$input" "$kib"
  kib=$(peak_of - 1 "standard input is larger than 16 MiB, the most a request file may hold" "$input")
  printf 'standard input from %s: refused at the limit, peak %d KiB: ok\n' "$input" "$kib"
done
kill "$writer" 2>/dev/null || true
wait "$writer" 2>/dev/null || true
exit "$failed"
