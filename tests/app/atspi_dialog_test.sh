#!/usr/bin/env bash
# Reads the request dialog as a screen reader does: the tool runs on a private Xvfb
# display with a private session bus, and atspi_dialog_test.py reads its accessible
# tree through the AT-SPI bus. Usage: atspi_dialog_test.sh path/to/talvenor
set -euo pipefail
tool=$1
here=$(cd "$(dirname "$0")" && pwd)
for command in Xvfb dbus-run-session /usr/bin/python3 /usr/libexec/at-spi-bus-launcher; do
  command -v "$command" >/dev/null || { echo "atspi_dialog_test: $command is missing" >&2; exit 1; }
done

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
[ -s "$work/display" ] || { echo "atspi_dialog_test: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

# Nothing of the desktop the test runs in may leak in: its own session bus, its own
# settings and runtime folders.
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The Debian interpreter: pyatspi is a Debian package.
timeout --kill-after=5 90 dbus-run-session -- /usr/bin/python3 "$here/atspi_dialog_test.py" "$tool"
