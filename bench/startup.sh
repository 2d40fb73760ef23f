#!/usr/bin/env bash
# The request tool from process start until its window "Zemora Key Request" is
# mapped on an Xvfb display, against a minimal Qt Widgets program showing one dialog
# with one line of text, built in the same tree with the same flags: the floor of any
# Qt dialog with text (Qt reads fontconfig's configuration before its first text).
# Beside them the same dialog without text, and, where zenity is installed,
# `zenity --forms` with the same two fields: the GTK peer a user could pick.
# Usage: bench/startup.sh [BUILD_DIR [RUNS]]   (default build/bench, 15 runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/bench}" && pwd)
runs=${2:-15}
name=startup.sh
label="talvenor start-up until its window is mapped"
tool=$build/bin/talvenor
floor=$build/bin/talvenor-bench-empty-dialog
text=$build/bin/talvenor-bench-text-dialog
for program in "$tool" "$floor" "$text"; do
  [ -x "$program" ] || { echo "$name: $program is missing; build the bench preset first" >&2; exit 2; }
done

work=$(mktemp -d)
source "$root/bench/startup-lib.sh"
trap 'stop_display; rm -rf "$work"' EXIT
start_display
unset QT_QPA_PLATFORM
# The tool's working folder and home: nothing it might write lands in the tree.
export HOME=$work/home
mkdir -p "$HOME"

peer=()
if command -v zenity >/dev/null; then
  peer=(-- "Talvenor Zenity Forms" "zenity --forms" 0.6
        zenity --forms --title "Talvenor Zenity Forms" --text "User Information" --add-entry Name --add-entry Company)
else
  echo "$name: zenity is not installed; the tool is not set against zenity --forms" >&2
fi
compare "$runs" "Zemora Key Request" "Talvenor Text Dialog" "the one-line text dialog" 1.05 \
  -- "$tool" -- "$text" -- "Talvenor Empty Dialog" "the empty Qt dialog" - "$floor" "${peer[@]}"
