#!/usr/bin/env bash
# The reader's page in headless Chromium (page_test.js), on fixtures written for the run.
# Usage: run-page-test.sh PAGE BIN_DIR FIXTURE_WRITER SCREENSHOT
# Installs the test's npm packages (package-lock.json) when they are missing. Exits 77
# (skipped) where Chromium, chromedriver or node is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
page=$1 bin=$2 writer=$3 screenshot=$4
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "SKIP: the page test needs node and npm (Debian packages nodejs, npm)"
  exit 77
fi
if [ ! -f "$here/node_modules/selenium-webdriver/package.json" ] || [ ! -f "$here/node_modules/axe-core/axe.min.js" ]; then
  # The lock file pins every package and its checksum; no install script runs.
  npm ci --prefix "$here" --no-audit --no-fund --ignore-scripts >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$writer" "$bin/request.key" "$work"
# Selenium's own driver finder is never asked: the test names Debian's chromedriver.
export SE_OFFLINE=true
exec node "$here/page_test.js" "$page" "$bin" "$work" "$screenshot"
