#!/bin/sh
# talvenor-read --machine reports the memory total as a program of its own width is
# given it by its own GlobalMemoryStatus call (own_memory_line.exe, built by the same
# cross build with the same flags): a 32-bit program is given other figures than a
# 64-bit one on the same machine, and the request carries its own, untouched.
#   machine_memory_test.sh EMULATOR TALVENOR-READ.exe OWN_MEMORY_LINE.exe
set -u
emulator=$1 reader=$2 probe=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$emulator" "$probe" >"$work/probe.out" 2>"$work/probe.err" || { cat "$work/probe.err"; echo "FAIL: own_memory_line.exe"; exit 1; }
"$emulator" "$reader" --machine >"$work/machine.out" 2>"$work/machine.err" || {
  cat "$work/machine.err"
  echo "FAIL: talvenor-read.exe --machine"
  exit 1
}
expected=$(tr -d '\r' <"$work/probe.out")
line=$(tr -d '\r' <"$work/machine.out" | sed -n 's/^system description line 1: "\(.*\)"$/\1/p')
echo "own call: $expected"
echo "--machine: $line"
case "$expected" in
  *" Total Physical Memory") ;;
  *) echo "FAIL: own_memory_line.exe printed no total"; exit 1 ;;
esac
case "$line" in
  "$expected, "*) echo "the memory line holds this width's own figure" ;;
  *) echo "FAIL: the memory line does not begin with the program's own total"; exit 1 ;;
esac
