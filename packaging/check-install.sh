#!/usr/bin/env bash
# Installs a build tree into a prefix of its own as a user would (`cmake --install
# BUILD --prefix PREFIX`) and checks it: the programs find the installed key (a
# request written and read back), and nothing that only a Debian package holds
# (its changelog.Debian, the lintian override) lands there.
# Usage: check-install.sh BUILD_DIR PREFIX
set -euo pipefail
build_dir=$1 prefix=$2

rm -rf "$prefix"
cmake --install "$build_dir" --prefix "$prefix" >"$prefix.log" 2>&1 || {
  cat "$prefix.log"
  echo "cmake --install failed"
  exit 1
}
status=0
debian_only=$(cd "$prefix" && find . \( -path ./share/lintian -o -name 'changelog.Debian*' \) -print)
if [ -n "$debian_only" ]; then
  echo "installed what only a Debian package holds:"
  echo "$debian_only"
  status=1
fi
# The programs from the prefix, with the key the installation put beside them.
"$prefix/bin/talvenor-request" --name Ada --company Engines -o "$prefix/check.qrx" --quiet || status=1
"$prefix/bin/talvenor-read" "$prefix/check.qrx" | grep -qx 'name: "Ada"' || {
  echo "the installed reader does not read the installed talvenor-request's request"
  status=1
}
exit $status
