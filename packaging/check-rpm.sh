#!/usr/bin/env bash
# Builds the RPM package from a build tree, fails on any rpmlint error, installs it
# into a throw-away root with rpm and checks that every file is where it belongs:
# the programs in /usr/bin, the key setting in /usr/share/talvenor, the licence,
# the same files as the Debian package of the same tree but for the two that only
# a Debian package holds, and no folder owned but the package's own.
# Usage: check-rpm.sh BUILD_DIR OUT_DIR REQUEST_KEY RPMLINT RPMLINT_CONFIG "PROGRAM..."
set -euo pipefail
build_dir=$1 out_dir=$2 key=$3 rpmlint=$4 rpmlint_config=$5 programs=$6

rm -rf "$out_dir"
mkdir -p "$out_dir"
(cd "$build_dir" && cpack -G RPM -B "$out_dir" >"$out_dir/cpack.log" 2>&1) || {
  cat "$out_dir/cpack.log" >&2
  echo "cpack -G RPM failed" >&2
  exit 1
}
shopt -s nullglob
rpms=("$out_dir"/*.rpm)
if [ ${#rpms[@]} -ne 1 ]; then
  echo "expected one package in $out_dir, found ${#rpms[@]}" >&2
  exit 1
fi
package=${rpms[0]}
echo "package: $package"

status=0
fail() {
  echo "FAIL: $*"
  status=1
}

# rpmlint ends with "N packages and 0 specfiles checked; E errors, W warnings".
timeout 1200 "$rpmlint" --config "$rpmlint_config" "$package" >"$out_dir/rpmlint.log" 2>&1 || true
cat "$out_dir/rpmlint.log"
grep -Eq '; 0 errors,' "$out_dir/rpmlint.log" || fail "rpmlint reports errors"

info=$(rpm -qp --qf '%{NAME} %{VERSION}-%{RELEASE} %{LICENSE}\n' "$package" 2>/dev/null)
echo "$info"
requires=$(rpm -qp --requires "$package" 2>/dev/null)
grep -qx 'qt6-qtbase-gui' <<<"$requires" || fail "no dependency on Fedora's qt6-qtbase-gui"
recommends=$(rpm -qp --recommends "$package" 2>/dev/null)
for name in xdg-utils qt6-qttranslations; do
  grep -qx "$name" <<<"$recommends" || fail "$name is not recommended"
done
changelog=$(rpm -qp --changelog "$package" 2>/dev/null)
grep -q 'First RPM package' <<<"$changelog" || fail "no changelog"
# The changelog names every program the package holds.
for program in $programs; do
  grep -qw -- "$program" <<<"$changelog" || fail "the changelog does not name $program"
done
# Folders the package owns: its own two; the others belong to the system's
# packages (filesystem, hicolor-icon-theme, man-db and the like).
rpm -qlp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$package" 2>/dev/null | awk '$1 ~ /^d/ { print $2 }' |
  sort >"$out_dir/rpm-folders"
printf '%s\n' /usr/share/doc/talvenor /usr/share/talvenor >"$out_dir/own-folders"
diff -u "$out_dir/own-folders" "$out_dir/rpm-folders" || fail "the RPM owns other folders than its own (+)"
rpm -qp --licensefiles "$package" 2>/dev/null | grep -qx '/usr/share/doc/talvenor/copyright' ||
  fail "the copyright file is not marked as the licence"

# Installed as a system would, but into a folder of its own; --nodeps, since the
# empty root has none of the dependencies. The database where Fedora keeps it
# (Debian's rpm would keep it in the home folder).
root="$out_dir/root"
mkdir -p "$root"
db=(--root "$root" --dbpath /var/lib/rpm)
timeout 120 rpm "${db[@]}" --initdb
timeout 1200 rpm "${db[@]}" --nodeps -i "$package" >"$out_dir/install.log" 2>&1 || {
  cat "$out_dir/install.log"
  fail "rpm -i into $root"
}
rpm "${db[@]}" -q talvenor >/dev/null 2>&1 || fail "the installed package is not in the root's database"

for program in $programs; do
  [ -f "$root/usr/bin/$program" ] && [ -x "$root/usr/bin/$program" ] || fail "not installed: /usr/bin/$program"
done
if [ -f "$root/usr/share/talvenor/request.key" ]; then
  cmp -s "$key" "$root/usr/share/talvenor/request.key" || fail "the installed request.key differs"
else
  fail "not installed: /usr/share/talvenor/request.key"
fi
[ -f "$root/usr/share/doc/talvenor/copyright" ] || fail "not installed: /usr/share/doc/talvenor/copyright"
# The reader's page, where the build made it (cmake/WebPage.cmake).
if [ -f "$build_dir/page/bin/talvenor-read.html" ]; then
  cmp -s "$build_dir/page/bin/talvenor-read.html" "$root/usr/share/talvenor/talvenor-read.html" ||
    fail "not installed as built: /usr/share/talvenor/talvenor-read.html"
fi

# Every file of the Debian package, and nothing else (the database aside), but for
# what only a Debian package holds: its changelog.Debian and the lintian override.
deb_dir="$out_dir/deb"
(cd "$build_dir" && cpack -G DEB -B "$deb_dir" >"$out_dir/cpack-deb.log" 2>&1) || {
  cat "$out_dir/cpack-deb.log" >&2
  fail "cpack -G DEB failed"
}
debs=("$deb_dir"/*.deb)
if [ ${#debs[@]} -eq 1 ]; then
  dpkg-deb -c "${debs[0]}" | awk '$1 !~ /^d/ { sub(/^\.\//, "/", $6); print $6 }' | sort >"$out_dir/deb-files"
  for debian_only in /usr/share/doc/talvenor/changelog.Debian.gz /usr/share/lintian/overrides/talvenor; do
    grep -qx "$debian_only" "$out_dir/deb-files" || fail "the Debian package lacks $debian_only"
    sed -i "\|^$debian_only\$|d" "$out_dir/deb-files"
  done
  (cd "$root" && find . -path ./var -prune -o ! -type d -print | sed 's|^\.||' | sort) >"$out_dir/rpm-files"
  diff -u "$out_dir/deb-files" "$out_dir/rpm-files" || fail "the RPM's files differ from the Debian package's (- deb, + rpm)"
else
  fail "no Debian package to compare with"
fi
exit $status
