#!/bin/sh
# Installs the MSI package silently under Wine in a throw-away prefix as an
# administrator's deployment would (msiexec /i ... /qn), checks what it installed
# (the order of its install actions, the files, the request tool's Start-menu
# shortcut, the per-machine Add/Remove Programs entry with every value in the
# registry view of the package's width and in no other), starts the tool from
# its shortcut, runs the installed reader and talvenor-request, uninstalls silently (msiexec /x ... /qn)
# and checks that nothing of it is left. The prefix has 32-bit support, as every
# 64-bit Windows: an x64 package goes to Program Files, an x86 one to Program Files
# (x86).
#   msi_test.sh PACKAGE.msi REQUEST.KEY "EXPECTED --version LINE" "FILE..." WITH_TOOL(0|1) BITS(32|64)
set -u
package=$1 key=$2 version=$3 expected=$4 with_tool=$5 bits=$6
version_text=${version#talvenor-read }

. "$(dirname "$0")/wine-test-lib.sh"
# Every file and folder under the prefix's drive, for the before-and-after check.
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . | LC_ALL=C sort) >"$work/$1.files"
}

widths "$bits"
uninstall_root='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# Wine's msiexec resolves the Start menu (ProgramMenuFolder) to the installing
# user's even for a per-machine package, where Windows takes the all-users one.
menus="ProgramData/Microsoft/Windows/Start Menu/Programs
users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"

# The order of the install actions as wixl wrote it (msiinfo, Debian's msitools):
# the install location set once costing is done and before the entry is written,
# the entry's own values written after RegisterProduct, and an earlier version
# removed before this one installs.
msiinfo export "$package" InstallExecuteSequence >"$work/sequence.txt" 2>"$work/msiinfo.out" ||
  { cat "$work/msiinfo.out"; fail "msiinfo could not read the InstallExecuteSequence"; }
position() { sed -n "s/^$1\t[^\t]*\t\([0-9]*\)\r\?\$/\1/p" "$work/sequence.txt"; }
before() {
  first=$(position "$1") second=$(position "$2")
  [ -n "$first" ] && [ -n "$second" ] && [ "$first" -lt "$second" ] ||
    fail "the package does not run $1 (${first:-missing}) before $2 (${second:-missing})"
}
before CostFinalize SetInstallLocation
before SetInstallLocation RegisterProduct
before InstallValidate RemoveExistingProducts
before RemoveExistingProducts InstallInitialize
before RegisterProduct WriteRegistryValues
before WriteRegistryValues InstallFinalize

# The ProductVersion within what Windows Installer stores and compares (ICE24):
# at most 255 for the major and minor fields and 65,535 for the build.
msiinfo export "$package" Property >"$work/property.txt" 2>"$work/msiinfo.out" ||
  { cat "$work/msiinfo.out"; fail "msiinfo could not read the Property table"; }
product_version=$(sed -n 's/^ProductVersion\t\([^\r]*\)\r\?$/\1/p' "$work/property.txt")
say "ProductVersion: $product_version"
if ! printf '%s\n' "$product_version" | grep -qE '^[0-9]+\.[0-9]+\.[0-9]+$' ||
   [ "$(echo "$product_version" | cut -d. -f1)" -gt 255 ] ||
   [ "$(echo "$product_version" | cut -d. -f2)" -gt 255 ] ||
   [ "$(echo "$product_version" | cut -d. -f3)" -gt 65535 ]; then
  fail "the ProductVersion ${product_version:-(none)} is not within 255.255.65535"
fi

make_prefix
run 60 settle wineserver -w
reg_query before "$uninstall_root" $view
snapshot before

cp "$package" "$work/talvenor.msi"
run 300 install wine msiexec /i "$work/talvenor.msi" /qn || { cat "$work/install.out"; say "FAIL: the silent install"; exit 1; }
run 60 settle wineserver -w || fail "the prefix did not settle after installing"

check_files "$expected" "$key"

shortcut=
if [ "$with_tool" = 1 ]; then
  echo "$menus" | while IFS= read -r menu; do
    [ -f "$WINEPREFIX/drive_c/$menu/$product_name.lnk" ] && echo "$menu/$product_name.lnk"
  done >"$work/shortcut"
  shortcut=$(head -n 1 "$work/shortcut")
  if [ -n "$shortcut" ]; then
    check_shortcut "$WINEPREFIX/drive_c/$shortcut" "C:\\$shortcut" "$windows_folder\\talvenor.exe" &&
      starts_tool "$WINEPREFIX/drive_c/$shortcut"
  else
    fail "no Start-menu shortcut $product_name"
  fi
fi

# The entry is the product's own key, named by its product code.
reg_query after "$uninstall_root" $view
grep -o '{[0-9A-F-]*}' "$work/before.txt" | sort >"$work/before.keys"
grep -o '{[0-9A-F-]*}' "$work/after.txt" | sort >"$work/after.keys"
product=$(comm -13 "$work/before.keys" "$work/after.keys" | head -n 1)
echo "product code: $product"
if [ -n "$product" ] && reg_query entry "$uninstall_root\\$product" $view; then
  # The folder as costing resolved it (ARPINSTALLLOCATION, with its backslash);
  # the icon Windows Installer keeps for the product (ARPPRODUCTICON), an icon
  # file there while the product is installed; the size in KiB (ARPSIZE).
  icon="C:\\windows\\Installer\\$product\\talvenor.ico"
  check_entry "$work/entry.txt" "$version_text" "$windows_folder\\" "$icon"
  # What Windows Installer itself keeps of the version: the ProductVersion's fields.
  entry_has "$work/entry.txt" VersionMajor REG_DWORD "$(printf '0x%x' "$(echo "$product_version" | cut -d. -f1)")"
  entry_has "$work/entry.txt" VersionMinor REG_DWORD "$(printf '0x%x' "$(echo "$product_version" | cut -d. -f2)")"
  [ "$(head -c 4 "$(unix_path "$icon")" 2>/dev/null | od -An -tx1 | tr -d ' ')" = 00000100 ] ||
    fail "the entry's DisplayIcon $icon is no icon file"
  entry_has "$work/entry.txt" WindowsInstaller REG_DWORD 0x1
  entry_has "$work/entry.txt" UninstallString REG_EXPAND_SZ "MsiExec.exe /X$product"
  reg_query other_view "$uninstall_root\\$product" $other_view &&
    fail "an Add/Remove Programs entry in the $other_view view as well"
  # Per machine: Windows Installer registers the product for all users.
  packed=$(echo "$product" | tr -d '{}' | awk -F- '{
    r = ""; for (i = length($1); i > 0; i--) r = r substr($1, i, 1)
    for (i = length($2); i > 0; i--) r = r substr($2, i, 1)
    for (i = length($3); i > 0; i--) r = r substr($3, i, 1)
    rest = $4 $5
    for (i = 1; i < length(rest); i += 2) r = r substr(rest, i + 1, 1) substr(rest, i, 1)
    print r }')
  run 60 machine wine reg query "HKLM\\Software\\Classes\\Installer\\Products\\$packed" ||
    fail "the product is not installed per machine (no HKLM\\Software\\Classes\\Installer\\Products\\$packed)"
else
  cat "$work/after.txt"
  fail "no Add/Remove Programs entry of the package"
fi

check_programs "$version"

run 300 uninstall wine msiexec /x "$work/talvenor.msi" /qn || { cat "$work/uninstall.out"; fail "the silent uninstall"; }
run 120 settle wineserver -w || fail "the uninstall did not finish within 120 s"

check_removed ${product:+"$uninstall_root\\$product"} 'HKLM\Software\Talvenor'
[ -n "$shortcut" ] && [ -e "$WINEPREFIX/drive_c/$shortcut" ] && fail "left behind: the shortcut $shortcut"
# Nothing else on the drive: Windows Installer's own cache of the package aside
# (C:\windows\Installer), every file the install added is gone again.
snapshot after
LC_ALL=C comm -13 "$work/before.files" "$work/after.files" | grep -v '^\./windows/Installer' >"$work/added" || true
if [ -s "$work/added" ]; then
  fail "left behind on drive C: $(head -n 10 "$work/added" | tr '\n' ' ')"
fi

finish "installed the MSI per machine, ran the reader and talvenor-request and uninstalled without leftovers"
