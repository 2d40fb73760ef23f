#!/usr/bin/env bash
# Runs a command with Qt's X11 platform on a private Xvfb display, which ends with it.
# Usage: on_xvfb.sh COMMAND [ARGUMENT...]; exits 77 (skipped) without Xvfb.
set -euo pipefail
command -v Xvfb >/dev/null || { echo "on_xvfb: Xvfb is missing" >&2; exit 77; }
work=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
# -displayfd picks a free display and reports it once the server accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "on_xvfb: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY
"$@"
