#!/bin/sh
# The MSI package's upgrade rules under Wine, in a prefix with 32-bit support: the
# build's package, then a second build of the same day, then a later release each
# replace what is installed (one entry of the width left, with the new version);
# an earlier release and the build's own package, over the later one, are refused
# and change nothing; removing the later one leaves nothing.
#   msi_upgrade_test.sh BITS VERSION_TEXT BUILD.msi NEXT_BUILD.msi NEXT_BUILD_TEXT LATER.msi LATER_TEXT EARLIER.msi
set -u
bits=$1 version_text=$2 build=$3 next=$4 next_text=$5 later=$6 later_text=$7 earlier=$8

. "$(dirname "$0")/wine-test-lib.sh"

widths "$bits"
uninstall_root='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# installed_as TEXT STEP: exactly one entry of the width, showing that version, and
# the installed reader runs.
installed_as() {
  run 60 settle wineserver -w
  run 60 entries wine reg query "$uninstall_root" /s $view
  tr -d '\r' <"$work/entries.out" >"$work/entries.txt"
  count=$(grep -cxF "    DisplayName    REG_SZ    $product_name" "$work/entries.txt")
  [ "$count" = 1 ] || fail "$2: $count Add/Remove Programs entries named $product_name, not 1"
  # The DisplayVersion of the entry named so (the block of values of its key).
  shown=$(awk -v name="$product_name" '
    /^HKEY_/ { if (found) exit; version = ""; named = 0 }
    $1 == "DisplayVersion" { version = $3 }
    $0 == "    DisplayName    REG_SZ    " name { named = 1 }
    named && version != "" { found = 1 }
    END { if (found) print version }' "$work/entries.txt")
  [ "$shown" = "$1" ] || fail "$2: the entry shows version ${shown:-none}, not $1"
  run 60 version wine "$windows_folder\\talvenor-read.exe" --version ||
    fail "$2: the installed talvenor-read.exe does not run"
}

make_prefix
for step in "$build=$version_text" "$next=$next_text" "$later=$later_text"; do
  package=${step%%=*} text=${step#*=}
  run 300 install wine msiexec /i "$package" /qn || { cat "$work/install.out"; fail "installing $(basename "$package")"; }
  installed_as "$text" "after $(basename "$package")"
done
for package in "$earlier" "$build"; do
  run 300 install wine msiexec /i "$package" /qn && fail "$(basename "$package") went over the later version"
  installed_as "$later_text" "after refusing $(basename "$package")"
done

run 300 uninstall wine msiexec /x "$later" /qn || { cat "$work/uninstall.out"; fail "removing $(basename "$later")"; }
run 120 settle wineserver -w
run 60 entries wine reg query "$uninstall_root" /s $view
tr -d '\r' <"$work/entries.out" | grep -qxF "    DisplayName    REG_SZ    $product_name" &&
  fail "an entry $product_name is left after removing the later version"
[ -e "$folder" ] && fail "left behind: $programs\\Talvenor"

finish "each later package replaced the one installed, the earlier ones were refused"
