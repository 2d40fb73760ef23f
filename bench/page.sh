#!/usr/bin/env bash
# The reader's page (talvenor-read.html) taking 1,000 requests at once in headless
# Chromium, against the command-line reader on the same files in the same run, and
# the page's size; each against its goal, "met" or "MISSED".
# Usage: bench/page.sh [BUILD_DIR [RUNS]]   (default build/bench, 5 runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/bench}" && pwd)
runs=${2:-5}
page=$build/page/bin/talvenor-read.html
for file in "$page" "$build/bin/talvenor-read" "$build/bin/talvenor-bench-requests"; do
  [ -e "$file" ] || { echo "page.sh: $file is missing; build the bench preset with emscripten installed" >&2; exit 2; }
done
if [ ! -f "$root/tests/page/node_modules/selenium-webdriver/package.json" ]; then
  npm ci --prefix "$root/tests/page" --no-audit --no-fund --ignore-scripts >/dev/null
fi
requests=$build/page-bench-requests
if [ "$(find "$requests" -name '*.qrx' 2>/dev/null | wc -l)" -ne 1000 ]; then
  rm -rf "$requests"
  mkdir -p "$requests"
  "$build/bin/talvenor-bench-requests" "$requests" 1000
fi
export SE_OFFLINE=true
node "$root/bench/page-bench.js" "$page" "$build/bin" "$requests" "$runs"
