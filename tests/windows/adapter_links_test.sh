#!/bin/sh
# The adapter probe on a machine with ten network links: inside a network namespace
# of its own (unshare -n) with ten links (five veth pairs), in a prefix of its own whose Wine
# server starts there, the built machine test program's probe reaches Windows' own
# GetAdaptersInfo twice, first with 648 bytes, then with the size it asked for, and
# finds an adapter. Usage: adapter_links_test.sh MACHINE_REAL_TESTS.exe. Skipped (77)
# where no network namespace can be made (not root).
set -u
program=$1
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
trap 'rm -rf "$work"' EXIT
if ! unshare -n true 2>/dev/null; then
  echo "no network namespace here: skipped"
  exit 77
fi
if [ -n "${TALVENOR_WINE_TEMPLATE:-}" ] && [ -d "$TALVENOR_WINE_TEMPLATE" ]; then
  cp -a "$TALVENOR_WINE_TEMPLATE" "$WINEPREFIX" || { echo "FAIL: copying the prefix template"; exit 1; }
else
  timeout 600 wineboot -i >"$work/wineboot.out" 2>&1 || { cat "$work/wineboot.out"; echo "FAIL: wineboot"; exit 1; }
fi
# Output to files: Wine's background processes keep an inherited pipe open.
TALVENOR_EXPECT_ADAPTERS=10 timeout 300 unshare -n sh -c '
  set -e
  for i in 0 2 4 6 8; do
    j=$((i + 1))
    ip link add "tv$i" address "02:00:5e:10:00:0$i" type veth peer name "tv$j" address "02:00:5e:10:00:0$j"
    ip link set "tv$i" up
    ip link set "tv$j" up
  done
  status=0
  wine "$1" --gtest_filter=RealWindows.TheAdapterProbeCallsWindowsAtMostTwice --gtest_color=no || status=$?
  wineserver -k || true
  exit $status
' sh "$program" >"$work/out" 2>&1 </dev/null
status=$?
tr -d '\r' <"$work/out"
if [ $status -ne 0 ] || ! grep -q '\[  PASSED  \] 1 test' "$work/out"; then
  echo "FAIL: status $status"
  exit 1
fi
echo "ten links: the probe asked Windows twice"
