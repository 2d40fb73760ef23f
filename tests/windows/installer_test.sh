#!/bin/sh
# Installs the Windows installer silently under Wine in a throw-away prefix, checks
# what it installed (files, Start-menu folder, Add/Remove Programs entry), runs the
# installed reader and talvenor-request, uninstalls silently and checks that nothing
# is left behind.
#   installer_test.sh INSTALLER.exe REQUEST.KEY "EXPECTED --version LINE" WITH_TOOL(0|1) [OTHER_FILES]
# OTHER_FILES: files the build adds beside the programs (the reader's page).
set -u
installer=$1 key=$2 version=$3 with_tool=$4 other_files=${5:-}

. "$(dirname "$0")/wine-test-lib.sh"

folder="$WINEPREFIX/drive_c/Program Files/Talvenor"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Talvenor"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvenor'
vendor_key='HKLM\Software\Talvenor'

run 180 wineboot wineboot -i || { cat "$work/wineboot.out"; echo "FAIL: wineboot"; exit 1; }

run 180 install wine "$installer" /S || { cat "$work/install.out"; echo "FAIL: the silent install"; exit 1; }
# The installer is done when its process ends, but let every process of the prefix
# finish before looking at the registry.
run 60 settle wineserver -w || fail "the prefix did not settle after installing"

expected="talvenor-read.exe talvenor-request.exe request.key Uninstall.exe $other_files"
links="Uninstall.lnk"
if [ "$with_tool" = 1 ]; then
  expected="$expected talvenor.exe"
  links="$links Talvenor.lnk"
fi
for f in $expected; do
  [ -f "$folder/$f" ] || fail "not installed: Program Files\\Talvenor\\$f"
done
for f in $links; do
  [ -f "$menu/$f" ] || fail "no Start-menu shortcut Talvenor\\$f"
done
# Nothing installed beyond what is expected (a stray share\ or bin\ folder).
for f in "$folder"/*; do
  case " $expected " in *" ${f##*/} "*) ;; *) fail "unexpected in the Talvenor folder: ${f##*/}" ;; esac
done
[ -f "$folder/request.key" ] && { cmp -s "$key" "$folder/request.key" || fail "the installed request.key differs"; }

if run 60 query wine reg query "$uninstall_key"; then
  for value in 'DisplayName *REG_SZ *Talvenor' 'Publisher *REG_SZ *Talvenor' \
               'UninstallString *REG_SZ *"C:\\Program Files\\Talvenor\\Uninstall.exe"' \
               'DisplayVersion *REG_SZ *[0-9]'; do
    grep -q "$value" "$work/query.out" || fail "Add/Remove Programs entry lacks $value"
  done
else
  cat "$work/query.out"
  fail "no Add/Remove Programs entry $uninstall_key"
fi

# The installed reader runs from its folder (it imports nothing but Windows' DLLs).
if run 60 version wine 'C:\Program Files\Talvenor\talvenor-read.exe' --version; then
  tr -d '\r' <"$work/version.out" >"$work/version.txt"
  printf '%s\n' "$version" | cmp -s - "$work/version.txt" || {
    echo "expected: $version"
    echo "got:"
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
if run 60 request wine 'C:\Program Files\Talvenor\talvenor-request.exe' --name Ada --company Engines -o "$request"; then
  if run 60 readback wine 'C:\Program Files\Talvenor\talvenor-read.exe' --json "$request"; then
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
run 60 uninstall wine 'C:\Program Files\Talvenor\Uninstall.exe' /S || {
  cat "$work/uninstall.out"
  fail "the silent uninstall"
}
run 120 settle wineserver -w || fail "the uninstaller did not finish within 120 s"

[ -e "$folder" ] && fail "left behind: Program Files\\Talvenor ($(ls "$folder" | tr '\n' ' '))"
[ -e "$menu" ] && fail "left behind: the Start-menu folder Talvenor"
for k in "$uninstall_key" "$vendor_key"; do
  run 60 query wine reg query "$k" && fail "left behind: registry key $k"
done

finish "installed, ran and uninstalled without leftovers"
