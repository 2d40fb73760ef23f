#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
# shellcheck disable=SC2046
$SUDO apt-get install -y --no-install-recommends $(grep -v '^#' scripts/packages.txt)

# npm installs the browser test's packages (tests/page/package-lock.json). Debian's
# npm only where no node of another source already brings its own.
if ! command -v npm >/dev/null; then
  $SUDO apt-get install -y --no-install-recommends npm
fi
