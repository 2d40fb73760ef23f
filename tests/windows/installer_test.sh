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

. "$(dirname "$0")/wine-test-lib.sh"

# A 64-bit installer writes the 64-bit Program Files and registry view; a 32-bit one
# Program Files (x86) and the 32-bit view (Wow6432Node), as Windows gives them to
# 32-bit programs.
if [ "$bits" = 64 ]; then
  programs='Program Files' other='Program Files (x86)' view=/reg:64 other_view=/reg:32
else
  programs='Program Files (x86)' other='Program Files' view=/reg:32 other_view=/reg:64
fi
folder="$WINEPREFIX/drive_c/$programs/Talvenor"
windows_folder="C:\\$programs\\Talvenor"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Talvenor"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvenor'
vendor_key='HKLM\Software\Talvenor'

make_prefix

run 180 install wine "$installer" /S || { cat "$work/install.out"; say "FAIL: the silent install"; exit 1; }
# The installer is done when its process ends, but let every process of the prefix
# finish before looking at the registry.
run 60 settle wineserver -w || fail "the prefix did not settle after installing"

expected="talvenor-read.exe talvenor-request.exe request.key talvenor-json.schema.json Uninstall.exe $other_files"
links="Uninstall.lnk"
if [ "$with_tool" = 1 ]; then
  expected="$expected talvenor.exe"
  links="$links Talvenor.lnk"
fi
for f in $expected; do
  [ -f "$folder/$f" ] || fail "not installed: $programs\\Talvenor\\$f"
done
[ -e "$WINEPREFIX/drive_c/$other/Talvenor" ] && fail "installed into $other as well"
# Nothing installed beyond what is expected (a stray share\ or bin\ folder).
for f in "$folder"/*; do
  case " $expected " in *" ${f##*/} "*) ;; *) fail "unexpected in the Talvenor folder: ${f##*/}" ;; esac
done
[ -f "$folder/request.key" ] && { cmp -s "$key" "$folder/request.key" || fail "the installed request.key differs"; }

# Every shortcut leads to a program that is there; the tool's starts the tool.
for f in $links; do
  if [ -f "$menu/$f" ]; then
    target=$(lnk_target "$menu/$f")
    say "shortcut Talvenor\\$f: $target"
    [ -n "$target" ] && [ -f "$(unix_path "$target")" ] || fail "the shortcut Talvenor\\$f leads to no file: $target"
    case "$f" in Talvenor.lnk) starts_tool "$menu/$f" ;; esac
  else
    fail "no Start-menu shortcut Talvenor\\$f"
  fi
done
run 60 settle wineserver -w

# The entry, in the view of the installer's width and not in the other.
if run 60 query wine reg query "$uninstall_key" $view; then
  tr -d '\r' <"$work/query.out" >"$work/entry.txt"
  icon=talvenor.exe
  [ "$with_tool" = 1 ] || icon=Uninstall.exe
  while IFS= read -r value; do
    grep -qF -- "$value" "$work/entry.txt" || fail "Add/Remove Programs entry lacks: $value"
  done <<VALUES
    DisplayName    REG_SZ    Talvenor
    Publisher    REG_SZ    Talvenor
    DisplayVersion    REG_SZ    2009.4.4.0
    UninstallString    REG_SZ    "$windows_folder\\Uninstall.exe"
    DisplayIcon    REG_SZ    $windows_folder\\$icon
    InstallLocation    REG_SZ    $windows_folder
    NoModify    REG_DWORD    0x1
    NoRepair    REG_DWORD    0x1
VALUES
  size=$(sed -n 's/^ *EstimatedSize *REG_DWORD *\(0x[0-9a-fA-F]*\)$/\1/p' "$work/entry.txt")
  installed_kib=$(du -sk "$folder" | cut -f1)
  # GetSize counts file sizes, du blocks: near each other, and above 100 KiB.
  if [ -z "$size" ] || [ $((size)) -lt 100 ] || [ $((size)) -gt $((installed_kib * 2)) ]; then
    fail "Add/Remove Programs entry's EstimatedSize ${size:-missing} is not the installation's size (du: $installed_kib KiB)"
  fi
else
  cat "$work/query.out"
  fail "no Add/Remove Programs entry $uninstall_key in the $view view"
fi
run 60 other_view wine reg query "$uninstall_key" $other_view && fail "an Add/Remove Programs entry in the $other_view view as well"

# The installed reader runs from its folder (it imports nothing but Windows' DLLs).
if run 60 version wine "$windows_folder\\talvenor-read.exe" --version; then
  tr -d '\r' <"$work/version.out" >"$work/version.txt"
  printf '%s\n' "$version" | cmp -s - "$work/version.txt" || {
    say "expected: $version"
    say "got:"
    cat "$work/version.txt"
    fail "talvenor-read.exe --version"
  }
else
  cat "$work/version.out"
  fail "the installed talvenor-read.exe did not run"
fi

# The installed talvenor-request finds the request key beside it, and the installed
# reader reads what it wrote.
request='C:\ada.qrx'
if run 60 request wine "$windows_folder\\talvenor-request.exe" --name Ada --company Engines -o "$request"; then
  if run 60 readback wine "$windows_folder\\talvenor-read.exe" --json "$request"; then
    grep -q '"name":"Ada","company":"Engines"' "$work/readback.out" || {
      cat "$work/readback.out"
      fail "the installed programs' request does not hold the name and company given"
    }
  else
    cat "$work/readback.out"
    fail "the installed talvenor-read.exe did not read the installed talvenor-request.exe's request"
  fi
else
  cat "$work/request.out"
  fail "the installed talvenor-request.exe did not write a request"
fi
rm -f "$WINEPREFIX/drive_c/ada.qrx"

# The uninstaller copies itself to a temporary folder, starts the copy and returns
# at once; the copy removes the installation. Wait for every process of the prefix
# to end, bounded.
run 60 uninstall wine "$windows_folder\\Uninstall.exe" /S || {
  cat "$work/uninstall.out"
  fail "the silent uninstall"
}
run 120 settle wineserver -w || fail "the uninstaller did not finish within 120 s"

[ -e "$folder" ] && fail "left behind: $programs\\Talvenor ($(ls "$folder" | tr '\n' ' '))"
[ -e "$menu" ] && fail "left behind: the Start-menu folder Talvenor"
for k in "$uninstall_key" "$vendor_key"; do
  for v in /reg:64 /reg:32; do
    run 60 query wine reg query "$k" $v && fail "left behind: registry key $k ($v)"
  done
done

finish "installed into $programs, started the tool from its shortcut, uninstalled without leftovers"
