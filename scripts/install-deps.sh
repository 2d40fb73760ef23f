#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt. Names with an
# architecture (wine32:i386) need that architecture added to dpkg first: the
# 32-bit Windows programs are tested under Debian's 32-bit Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
packages=$(grep -v '^#' scripts/packages.txt)
for arch in $(printf '%s\n' $packages | sed -n 's/^[^:]*:\([a-z0-9]*\)$/\1/p' | sort -u); do
  if [ "$arch" != "$(dpkg --print-architecture)" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    $SUDO dpkg --add-architecture "$arch"
  fi
done
$SUDO apt-get update
# shellcheck disable=SC2086
$SUDO apt-get install -y --no-install-recommends $packages

# npm installs the browser test's packages (tests/page/package-lock.json). Debian's
# npm only where no node of another source already brings its own.
if ! command -v npm >/dev/null; then
  $SUDO apt-get install -y --no-install-recommends npm
fi
# The desk's packages, which the page's build bundles (page/desk/package-lock.json):
# installed here, so that the build itself needs no network. No install script runs.
npm ci --prefix "$(dirname "$0")/../page/desk" --no-audit --no-fund --ignore-scripts >/dev/null
