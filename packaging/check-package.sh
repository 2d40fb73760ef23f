#!/usr/bin/env bash
# Builds the Debian package from a build tree and fails on any lintian error or
# warning, and on AppStream metadata that does not validate as installed.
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
# Bounded: a normal run takes well under a minute.
# Suppressed, because it concerns uploads to Debian's archive, which this package
# never enters:
#   initial-upload-closes-no-bugs: a first upload to Debian should close the bug
#     that announced the intent to package; there is no such bug for a package
#     the project builds and hands out itself.
timeout 300 "$lintian" --fail-on error,warning --display-level ">=warning" \
  --suppress-tags initial-upload-closes-no-bugs "$deb" || status=1

# The metadata as it lands on a user's machine, against the desktop entry and
# icons installed beside it.
root="$out_dir/root"
dpkg-deb -x "$deb" "$root"
if [ -d "$root/usr/share/metainfo" ]; then
  timeout 120 "$appstreamcli" validate-tree --no-net --explain "$root" || status=1
fi
exit $status
