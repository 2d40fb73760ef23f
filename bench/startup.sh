#!/usr/bin/env bash
# The request tool from process start until its window "Zemora Key Request" is
# mapped on an Xvfb display, against a minimal Qt Widgets program showing one empty
# dialog, built in the same tree with the same flags. The same empty dialog with one
# line of text is measured beside them: what any dialog's first text costs.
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

compare "$runs" "Zemora Key Request" "Talvenor Empty Dialog" "the empty Qt dialog" 1.1 \
  -- "$tool" -- "$floor" -- "Talvenor Text Dialog" "the one-line text dialog" "$text"
