#!/bin/sh
# Installs the Windows installer silently under Wine in a throw-away prefix with
# 32-bit support (as every 64-bit Windows), checks what it installed (files in the
# Program Files folder of its width, Start-menu shortcuts whose targets exist and
# start the tool, the Add/Remove Programs entry in the registry view of its width),
# runs the installed reader and talvenor-request, uninstalls silently and checks that
# nothing is left behind.
#   installer_test.sh INSTALLER.exe REQUEST.KEY "EXPECTED --version LINE" WITH_TOOL(0|1) BITS(32|64) [OTHER_FILES]
# OTHER_FILES: files the build adds beside the programs (the reader's page).
set -u
installer=$1 key=$2 version=$3 with_tool=$4 bits=$5 other_files=${6:-}
version_text=${version#talvenor-read }

. "$(dirname "$0")/wine-test-lib.sh"

widths "$bits"
# The width's own Start-menu folder, named as its entry is.
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$product_name"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvenor'
vendor_key='HKLM\Software\Talvenor'

make_prefix

run 180 install wine "$installer" /S || { cat "$work/install.out"; say "FAIL: the silent install"; exit 1; }
# The installer is done when its process ends, but let every process of the prefix
# finish before looking at the registry.
run 60 settle wineserver -w || fail "the prefix did not settle after installing"

expected="talvenor-read.exe talvenor-request.exe request.key talvenor-json.schema.json Uninstall.exe $other_files"
[ "$with_tool" = 1 ] && expected="$expected talvenor.exe"
check_files "$expected" "$key"

# Every shortcut leads to its program; the tool's starts the tool.
for f in Uninstall.lnk "$product_name.lnk"; do
  [ "$f" = Uninstall.lnk ] || [ "$with_tool" = 1 ] || continue
  case "$f" in Uninstall.lnk) program=Uninstall.exe ;; *) program=talvenor.exe ;; esac
  check_shortcut "$menu/$f" "$product_name\\$f" "$windows_folder\\$program" &&
    case "$f" in Uninstall.lnk) ;; *) starts_tool "$menu/$f" ;; esac
done
# Nothing else in the folder (the shortcut of the tool under another name).
for f in "$menu"/*; do
  [ -e "$f" ] || continue
  case "${f##*/}" in Uninstall.lnk | "$product_name.lnk") ;; *) fail "unexpected in the Start-menu folder: ${f##*/}" ;; esac
done
run 60 settle wineserver -w

# The entry, in the view of the installer's width and not in the other.
if reg_query entry "$uninstall_key" $view; then
  icon=talvenor.exe
  [ "$with_tool" = 1 ] || icon=Uninstall.exe
  check_entry "$work/entry.txt" "$version_text" "$windows_folder" "$windows_folder\\$icon"
  entry_has "$work/entry.txt" UninstallString REG_SZ "\"$windows_folder\\Uninstall.exe\""
else
  cat "$work/entry.txt"
  fail "no Add/Remove Programs entry $uninstall_key in the $view view"
fi
reg_query other_view "$uninstall_key" $other_view && fail "an Add/Remove Programs entry in the $other_view view as well"

check_programs "$version"

# The uninstaller copies itself to a temporary folder, starts the copy and returns
# at once; the copy removes the installation. Wait for every process of the prefix
# to end, bounded.
run 60 uninstall wine "$windows_folder\\Uninstall.exe" /S || {
  cat "$work/uninstall.out"
  fail "the silent uninstall"
}
run 120 settle wineserver -w || fail "the uninstaller did not finish within 120 s"

check_removed "$uninstall_key" "$vendor_key"
[ -e "$menu" ] && fail "left behind: the Start-menu folder $product_name"

finish "installed into $programs, started the tool from its shortcut, uninstalled without leftovers"
