#!/bin/sh
# A configure-only trial of a fourth system (cmake/PlatformSides.cmake): FreeBSD
# without a branch is refused by name; with the trial's sides "posix bsd native" the
# configuration ends, generating nothing, with the side files the new side must bring,
# compared with Linux.
# Usage: platform_trial_test.sh SOURCE_DIR SCRATCH_DIR
set -u
source_dir=$1 scratch=$2
toolchain=$source_dir/tests/platform_trial/freebsd.cmake
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# 1. an unknown system alone: refused, naming it.
rm -rf "$scratch" && mkdir -p "$scratch"
if cmake -S "$source_dir" -B "$scratch/plain" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" >"$scratch/plain.log" 2>&1; then
  fail "FreeBSD without a side configured"
fi
grep -q 'FreeBSD has no platform side yet' "$scratch/plain.log" || fail "no 'FreeBSD has no platform side yet' in $scratch/plain.log"

# 2. the trial: refused too, with its list; nothing generated.
# The system's Python, found at once (a Python version manager's shim on PATH takes
# seconds a call).
if cmake -S "$source_dir" -B "$scratch/trial" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
     "-DTALVENOR_TRIAL_SIDES=posix bsd native" -DPython3_EXECUTABLE=/usr/bin/python3 >"$scratch/trial.log" 2>&1; then
  fail "the trial configured"
fi
[ ! -e "$scratch/trial/build.ninja" ] || fail "the trial generated $scratch/trial/build.ninja"
# CMake wraps a message's text; its lines are joined before they are searched.
text=$(tr -s ' \n' ' ' <"$scratch/trial.log")
for expected in \
  'Platform trial of the sides posix bsd native, nearest to Linux:' \
  'where Linux builds files of its sides linux qt and the side bsd has none' \
  'classlib: talvenor_classlib: linux/file_replace_linux.cpp' \
  'machine: talvenor_machine: linux/platform_linux.cpp' \
  'reader: talvenor_heap_budget_new: linux/allocated_size_linux.cpp' \
  'ui: The window layer has a Win32 side and a Qt side' \
  'test tests/machine: machine_real_tests: real_machine_linux_test.cpp'
do
  case $text in
    *"$expected"*) ;;
    *) fail "the trial's message lacks: $expected" ;;
  esac
done
# The POSIX side's files are the trial's own: none is among what it must bring.
case $text in
  *posix/*) fail "the trial lists a file of its own posix side" ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "--- $scratch/trial.log"; cat "$scratch/trial.log"
  exit 1
fi
echo "platform trial: the unknown system refused, the trial's list as expected"
