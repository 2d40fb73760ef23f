#!/usr/bin/env bash
# Builds the Debian package from a build tree and fails on any lintian error or
# warning, on anything plain lintian prints, and on AppStream metadata that does
# not validate as installed.
# Usage: check-package.sh BUILD_DIR OUT_DIR LINTIAN APPSTREAMCLI
set -euo pipefail
build_dir=$1 out_dir=$2 lintian=$3 appstreamcli=$4

rm -rf "$out_dir"
mkdir -p "$out_dir"
# cpack installs the build tree as it is; it builds nothing new when it is current.
(cd "$build_dir" && cpack -G DEB -B "$out_dir" >"$out_dir/cpack.log" 2>&1) || {
  cat "$out_dir/cpack.log" >&2
  echo "cpack failed" >&2
  exit 1
}
shopt -s nullglob
debs=("$out_dir"/*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "expected one package in $out_dir, found ${#debs[@]}" >&2
  exit 1
fi
deb=${debs[0]}
echo "package: $deb"

status=0
# Bounded: a normal run takes well under a minute. What does not apply to this
# package is overridden in the package itself (packaging/lintian-overrides), so
# lintian as a packager runs it, without options, prints nothing at all.
timeout 300 "$lintian" "$deb" >"$out_dir/lintian.log" 2>&1 || status=1
# Run as root (as on the test machines), lintian first says that it would rather not
# be: a word about how it is run, not about the package.
if [ "$(id -u)" -eq 0 ]; then
  sed -i '/^running with root privileges is not recommended!$/d' "$out_dir/lintian.log"
fi
if [ -s "$out_dir/lintian.log" ]; then
  echo "lintian without options printed:"
  cat "$out_dir/lintian.log"
  status=1
fi

# The metadata as it lands on a user's machine, against the desktop entry and
# icons installed beside it.
root="$out_dir/root"
dpkg-deb -x "$deb" "$root"
# The reader's page, where the build made it (cmake/WebPage.cmake).
if [ -f "$build_dir/page/bin/talvenor-read.html" ] &&
  ! cmp -s "$build_dir/page/bin/talvenor-read.html" "$root/usr/share/talvenor/talvenor-read.html"; then
  echo "not in the package as built: /usr/share/talvenor/talvenor-read.html"
  status=1
fi
if [ -d "$root/usr/share/metainfo" ]; then
  timeout 120 "$appstreamcli" validate-tree --no-net --explain "$root" || status=1
fi
exit $status
