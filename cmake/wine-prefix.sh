#!/bin/sh
# Makes (setup) or removes (cleanup) the throw-away Wine prefix of one ctest run.
# Usage: wine-prefix.sh setup|cleanup PREFIX
# Output goes to files: Wine's background processes keep an inherited pipe open
# long after the program that started them has ended.
set -eu
action=$1
prefix=$2
export WINEPREFIX="$prefix" WINEDEBUG=-all
case "$action" in
  setup)
    if [ -d "$prefix" ]; then WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true; fi
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    log="$(dirname "$prefix")/wineboot.log"
    if ! wineboot -i >"$log" 2>&1 </dev/null; then
      cat "$log" >&2
      exit 1
    fi
    wineserver -w >/dev/null 2>&1 </dev/null || true
    # Wine takes a drive's serial number from .windows-serial in its root when the
    # prefix starts; C: gets one with the top bit set, which the real-machine tests
    # expect in its signed form.
    echo c0ffee00 >"$prefix/drive_c/.windows-serial"
    ;;
  cleanup)
    wineserver -k >/dev/null 2>&1 </dev/null || true
    rm -rf "$prefix"
    ;;
  *)
    echo "wine-prefix.sh: setup or cleanup" >&2
    exit 2
    ;;
esac
