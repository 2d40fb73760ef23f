#!/bin/sh
# Makes (setup) or removes (cleanup) the throw-away Wine prefix of one ctest run,
# with the one X display (Xvfb) that every Wine process of the run uses.
# Usage: wine-prefix.sh setup|cleanup PREFIX
#
# wineboot makes one prefix, the template (beside PREFIX, in "template"), once per
# run; PREFIX is a copy of it, and so is the prefix of every test that needs one of
# its own (tests/windows/wine-test-lib.sh): a copy takes a second or two, a new
# prefix some 15 s. With Debian's wine32 installed every prefix has 32-bit support
# (two Program Files folders, two registry views), as every 64-bit Windows has.
#
# One display for all: Wine's desktop process is started by whichever program of the
# prefix needs it first and lives as long as the wineserver does; had that program no
# display, no later one could open a window either, whatever its own DISPLAY said.
# Output goes to files: Wine's background processes keep an inherited pipe open
# long after the program that started them has ended.
set -eu
action=$1
prefix=$2
run=$(dirname "$prefix")
export WINEPREFIX="$prefix" WINEDEBUG=-all

stop_display() {
  if [ -f "$run/xvfb.pid" ]; then
    kill "$(cat "$run/xvfb.pid")" 2>/dev/null || true
    rm -f "$run/xvfb.pid"
  fi
  rm -f "$run/display"
}

start_display() {
  : >"$run/xvfb.number"
  # -displayfd: Xvfb picks a free display and writes its number once it accepts clients.
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$run/xvfb.number" \
    </dev/null >"$run/xvfb.log" 2>&1 &
  echo $! >"$run/xvfb.pid"
  tries=0
  while [ ! -s "$run/xvfb.number" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$(cat "$run/xvfb.pid")" 2>/dev/null; then
      echo "wine-prefix.sh: Xvfb did not start" >&2
      cat "$run/xvfb.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo ":$(tr -d '[:space:]' <"$run/xvfb.number")" >"$run/display"
}

template="$run/template"
case "$action" in
  setup)
    if [ -d "$prefix" ]; then wineserver -k >/dev/null 2>&1 || true; fi
    if [ -d "$template" ]; then WINEPREFIX="$template" wineserver -k >/dev/null 2>&1 || true; fi
    stop_display
    rm -rf "$prefix" "$template"
    mkdir -p "$run"
    start_display
    DISPLAY=$(cat "$run/display")
    export DISPLAY
    log="$run/wineboot.log"
    if ! WINEPREFIX="$template" wineboot -i >"$log" 2>&1 </dev/null; then
      cat "$log" >&2
      exit 1
    fi
    WINEPREFIX="$template" wineserver -w >/dev/null 2>&1 </dev/null || true
    # Wine takes a drive's serial number from .windows-serial in its root when the
    # prefix starts; C: gets one with the top bit set, which the real-machine tests
    # expect in its signed form.
    echo c0ffee00 >"$template/drive_c/.windows-serial"
    cp -a "$template" "$prefix"
    ;;
  cleanup)
    wineserver -k >/dev/null 2>&1 </dev/null || true
    stop_display
    rm -rf "$prefix" "$template"
    ;;
  *)
    echo "wine-prefix.sh: setup or cleanup" >&2
    exit 2
    ;;
esac
