#!/usr/bin/env bash
# The desk's modules (page/desk/) in headless Chromium (desk_test.js), against the
# intake library, the history and talvenor-read on the same inputs.
# Usage: run-desk-test.sh SOURCE_DIR BIN_DIR DESK_DRIVER SCREENSHOT
# Installs the npm packages of the page test and of the desk (their package-lock.json)
# when they are missing. Exits 77 (skipped) where Chromium, chromedriver or node is
# missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$1 bin=$2 driver=$3 screenshot=$4
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "SKIP: the desk test needs node and npm (Debian packages nodejs, npm)"
  exit 77
fi
pagetest=$source/tests/page
desk=$source/page/desk
# The lock files pin every package and its checksum; no install script runs.
if [ ! -f "$pagetest/node_modules/selenium-webdriver/package.json" ] || [ ! -f "$pagetest/node_modules/axe-core/axe.min.js" ]; then
  npm ci --prefix "$pagetest" --no-audit --no-fund --ignore-scripts >/dev/null
fi
if [ ! -f "$desk/node_modules/esbuild/package.json" ] || [ ! -f "$desk/node_modules/postal-mime/package.json" ]; then
  npm ci --prefix "$desk" --no-audit --no-fund --ignore-scripts >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
node "$desk/build.js" "$work/talvenor-desk.js"
"$driver" requests "$bin/request.key" "$work/requests"
"$driver" history-export "$work/cli-history.csv"
export SE_OFFLINE=true
# The page test's packages (selenium-webdriver) serve this test too.
export NODE_PATH="$pagetest/node_modules"
exec node "$here/desk_test.js" "$source" "$bin" "$driver" "$work" "$screenshot"
