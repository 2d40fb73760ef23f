#!/usr/bin/env bash
# Builds the Debian package from a build tree and fails on any lintian error or
# warning, on anything plain lintian prints, on a hardening tag of lintian's
# informational ones, on a program that hardening-check finds unhardened, and on
# AppStream metadata that does not validate as installed.
# Usage: check-package.sh BUILD_DIR OUT_DIR LINTIAN APPSTREAMCLI HARDENING_CHECK CXX
set -euo pipefail
build_dir=$1 out_dir=$2 lintian=$3 appstreamcli=$4 hardening_check=$5 cxx=$6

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
# lintian as a packager runs it, without options, prints nothing at all: with -I
# it prints the informational tags too, which are allowed but for the hardening
# ones (hardening-no-fortify-functions, hardening-no-bindnow, ...).
timeout 1200 "$lintian" -I "$deb" >"$out_dir/lintian.log" 2>&1 || status=1
# Run as root (as on the test machines), lintian first says that it would rather not
# be: a word about how it is run, not about the package.
if [ "$(id -u)" -eq 0 ]; then
  sed -i 's/running with root privileges is not recommended!$//; /^$/d' "$out_dir/lintian.log"
fi
if grep -v '^I: ' "$out_dir/lintian.log" >"$out_dir/lintian-plain.log"; then
  echo "lintian without options printed:"
  cat "$out_dir/lintian-plain.log"
  status=1
fi
if grep -E '^I: [^ ]+ hardening-' "$out_dir/lintian.log"; then
  echo "lintian -I names the hardening tags above"
  status=1
fi
echo "lintian -I:"
cat "$out_dir/lintian.log"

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

# Every installed program as hardened as Debian's hardening flags make it
# (cmake/Hardening.cmake). A program can carry the control-flow protection mark
# (x86 feature IBT, SHSTK) only where the C library's start files carry it too: the
# linker keeps the mark only when every object has it. Where they do not (Debian
# 12's), the code is still compiled with -fcf-protection, but the mark cannot be
# asked of the program.
hardening_options=()
start_file=$("$cxx" -print-file-name=Scrt1.o)
if ! readelf -n "$start_file" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'; then
  echo "the C library's start file $start_file has no control-flow protection mark; not asked of the programs"
  hardening_options+=(--nocfprotection)
fi
programs=("$root"/usr/bin/*)
if [ ${#programs[@]} -eq 0 ]; then
  echo "no program in /usr/bin of the package"
  status=1
fi
for program in "${programs[@]}"; do
  "$hardening_check" "${hardening_options[@]}" "$program" || status=1
done
exit $status
