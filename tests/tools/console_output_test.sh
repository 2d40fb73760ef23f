#!/usr/bin/env bash
# The Windows programs' output through their buffers against the C run-time's own
# writing (the *-direct programs, the same mains without the buffers), under Wine:
# the same bytes on standard output and standard error, in the same order, and the
# same exit status, whatever the output is (a file, both streams into one file, a
# pipe, the null device, a full device, a closed handle). Then what Windows
# receives on the null device: the same bytes as a file gets, in one WriteFile call
# a record instead of one a byte.
# Usage: console_output_test.sh BIN_DIR   (WINEPREFIX set)
set -u
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all LC_ALL=C.UTF-8
# Every program of the run on the run's one display (cmake/wine-prefix.sh): the first
# program started in the prefix starts its desktop, which every later window needs.
display_file="$(dirname "$WINEPREFIX")/display"
if [ -s "$display_file" ]; then
  DISPLAY=$(cat "$display_file")
  export DISPLAY
fi
fail=0
say() { echo "FAIL: $*" >&2; fail=1; }

# Three requests of this machine, a file that is none, and one that is missing.
for n in 1 2 3; do
  wine "$bin/talvenor-request.exe" --name "Ann $n" --company "Works $n" --quiet -o "$work/r$n.qrx" \
    </dev/null >"$work/made.out" 2>"$work/made.err"
  [ -s "$work/r$n.qrx" ] || { say "talvenor-request.exe wrote no r$n.qrx: $(cat "$work/made.err")"; exit 1; }
done
head -c 700 /dev/urandom >"$work/noise.qrx"

# NAME|PROGRAM|STDIN|ARGUMENTS (one field each, split at spaces)
cases=(
  "listing|talvenor-read|/dev/null|$work/r1.qrx $work/r2.qrx $work/r3.qrx"
  "json, failures between|talvenor-read|/dev/null|--json $work/r1.qrx $work/noise.qrx $work/none.qrx $work/r2.qrx"
  "check|talvenor-read|/dev/null|--check $work/r1.qrx $work/noise.qrx"
  "standard input|talvenor-read|$work/r2.qrx|$work/r1.qrx - $work/r3.qrx"
  "version|talvenor-read|/dev/null|--version"
  "help|talvenor-read|/dev/null|--help"
  "usage|talvenor-read|/dev/null|--bogus $work/r1.qrx"
  "final message|talvenor-request|/dev/null|--name Ada --company Engines -o $work/written.qrx"
  "refused value|talvenor-request|/dev/null|--name Ada --company --quiet"
  "version|talvenor-request|/dev/null|--version"
)
# Where standard output and standard error go.
outputs=(file "one file" pipe null full closed "error full" "error closed")

# run PROGRAM STDIN OUTPUT ARGS...: the outcome in $work/status, $work/out, $work/err.
run() {
  local program=$1 input=$2 output=$3
  shift 3
  : >"$work/out"
  : >"$work/err"
  case $output in
    file) wine "$bin/$program.exe" "$@" <"$input" >"$work/out" 2>"$work/err" ;;
    "one file") wine "$bin/$program.exe" "$@" <"$input" >"$work/out" 2>&1 ;;
    pipe)
      rm -f "$work/fifo" && mkfifo "$work/fifo"
      cat "$work/fifo" >"$work/out" &
      local reader=$!
      wine "$bin/$program.exe" "$@" <"$input" >"$work/fifo" 2>"$work/err"
      echo $? >"$work/status"
      wait "$reader"
      return ;;
    null) wine "$bin/$program.exe" "$@" <"$input" >/dev/null 2>"$work/err" ;;
    full) wine "$bin/$program.exe" "$@" <"$input" >/dev/full 2>"$work/err" ;;
    closed) wine "$bin/$program.exe" "$@" <"$input" >&- 2>"$work/err" ;;
    "error full") wine "$bin/$program.exe" "$@" <"$input" >"$work/out" 2>/dev/full ;;
    "error closed") wine "$bin/$program.exe" "$@" <"$input" >"$work/out" 2>&- ;;
  esac
  echo $? >"$work/status"
}

for entry in "${cases[@]}"; do
  IFS='|' read -r name program input arguments <<<"$entry"
  read -r -a args <<<"$arguments"
  for output in "${outputs[@]}"; do
    for variant in buffered direct; do
      suffix=${variant/buffered/}
      run "$program${suffix:+-direct}" "$input" "$output" "${args[@]}"
      mkdir -p "$work/$variant"
      cp "$work/status" "$work/out" "$work/err" "$work/$variant/"
    done
    for part in status out err; do
      if ! cmp -s "$work/buffered/$part" "$work/direct/$part"; then
        say "$program, $name, $output: $part differs (buffered, then direct):"
        od -c "$work/buffered/$part" | head -8 >&2
        od -c "$work/direct/$part" | head -8 >&2
      fi
    done
    # The outcomes the comparison rests on, so that two programs failing alike to
    # start would not pass.
    status=$(cat "$work/buffered/status")
    case "$name/$output" in
      listing/file | "standard input/file" | "final message/file")
        [ "$status" = 0 ] && [ -s "$work/buffered/out" ] && [ ! -s "$work/buffered/err" ] ||
          say "$program, $name, $output: status $status, $(wc -c <"$work/buffered/out") bytes out, $(cat "$work/buffered/err")" ;;
      listing/full | listing/closed | "final message/full" | "version/full")
        [ "$status" = 1 ] && grep -q "^$program: write error: " "$work/buffered/err" ||
          say "$program, $name, $output: status $status, $(cat "$work/buffered/err")" ;;
    esac
  done
done

# The standard input's record comes between the other two.
run talvenor-read "$work/r2.qrx" file --json "$work/r1.qrx" - "$work/r3.qrx"
names=$(grep -o '"name":"Ann [0-9]"' "$work/out" | tr '\n' ' ')
[ "$names" = '"name":"Ann 1" "name":"Ann 2" "name":"Ann 3" ' ] || say "records from standard input in the wrong place: $names"

# What reaches the null device: every WriteFile the reader makes, from Wine's relay
# trace (which goes to standard error, where the reader writes nothing here).
run talvenor-read /dev/null file "$work/r1.qrx" "$work/r2.qrx" "$work/r3.qrx"
filed=$(wc -c <"$work/out")
writes() {  # PROGRAM: "calls bytes" of the WriteFile calls to the null device
  WINEDEBUG=+relay wine "$bin/$1.exe" "$work/r1.qrx" "$work/r2.qrx" "$work/r3.qrx" </dev/null >/dev/null 2>"$work/trace"
  local calls=0 bytes=0 length
  while IFS=, read -r _ _ length; do
    calls=$((calls + 1)) bytes=$((bytes + 0x$length))
  done < <(grep -o 'Call KERNEL32\.WriteFile([0-9a-f]*,[0-9a-f]*,[0-9a-f]*' "$work/trace")
  echo "$calls $bytes"
}
read -r calls bytes <<<"$(writes talvenor-read)"
read -r direct_calls direct_bytes <<<"$(writes talvenor-read-direct)"
echo "to the null device: $calls WriteFile calls for $bytes bytes (direct: $direct_calls for $direct_bytes); a file gets $filed bytes"
[ "$bytes" = "$filed" ] && [ "$direct_bytes" = "$filed" ] || say "the null device got $bytes bytes (direct $direct_bytes), a file $filed"
# One write for each record: the reader flushes each one.
[ "$calls" -ge 1 ] && [ "$calls" -le 3 ] || say "$calls WriteFile calls to the null device for three records"
[ "$direct_calls" -gt $((10 * calls)) ] || say "the direct reader made only $direct_calls calls: does the comparison still compare?"

[ "$fail" = 0 ] && echo "console output: buffered and direct agree"
exit "$fail"
