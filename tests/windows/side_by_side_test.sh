#!/bin/sh
# Both widths' packages in one prefix with 32-bit support, as on 64-bit Windows, in
# every pairing of installer kinds: each width keeps its own files, Add/Remove
# Programs entry (named with its width) and Start-menu shortcut, and removing the
# first installed leaves the second whole. Of one width, the MSI over the NSIS
# installation and the NSIS installer over the MSI installation are refused and
# change nothing. This build's width goes first; the other build's test runs the
# other order.
#   side_by_side_test.sh BITS NSIS.exe PACKAGE.msi OTHER_NSIS.exe OTHER_PACKAGE.msi VERSION_TEXT
set -u
bits=$1 nsis=$2 msi=$3 other_nsis=$4 other_msi=$5 version_text=$6
if [ "$bits" = 64 ]; then other_bits=32; else other_bits=64; fi
# Without the other width's packages only this width's two kinds are tried, and the
# test ends as skipped (77) when those pass.
other_built=1
for f in "$other_nsis" "$other_msi"; do
  [ -f "$f" ] || { echo "the other width's package $f is not built (its preset's package tests make it)"; other_built=0; }
done

. "$(dirname "$0")/wine-test-lib.sh"

uninstall_root='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
menus="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs
$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"

# package BITS KIND: the package of that width and kind (nsis, msi).
package() {
  case "$1 $2" in
    "$bits nsis") echo "$nsis" ;; "$bits msi") echo "$msi" ;;
    "$other_bits nsis") echo "$other_nsis" ;; *) echo "$other_msi" ;;
  esac
}
# install BITS KIND: installs silently; the installer's status.
install() {
  p=$(package "$1" "$2")
  if [ "$2" = nsis ]; then
    run 180 install wine "$p" /S
  else
    run 300 install wine msiexec /i "$p" /qn
  fi
  status=$?
  run 60 settle wineserver -w
  return $status
}
# uninstall BITS KIND: removes silently, as Add/Remove Programs would.
uninstall() {
  widths "$1"
  if [ "$2" = nsis ]; then
    run 60 uninstall wine "$windows_folder\\Uninstall.exe" /S || fail "$3: the $product_name uninstaller did not run"
  else
    run 300 uninstall wine msiexec /x "$(package "$1" msi)" /qn || fail "$3: msiexec /x of $product_name"
  fi
  run 120 settle wineserver -w
}
# entries BITS: the keys of the Add/Remove Programs entries named for that width,
# in either registry view, one a line with the view.
entries() {
  widths "$1"
  for v in /reg:64 /reg:32; do
    run 60 entries wine reg query "$uninstall_root" /s $v
    tr -d '\r' <"$work/entries.out" | awk -v name="$product_name" -v view="$v" '
      /^HKEY_/ { key = $0 }
      $0 == "    DisplayName    REG_SZ    " name { print view " " key }'
  done
}
# whole BITS KIND STEP: the width's installation of that kind is there and works:
# its files, exactly one entry in its view (the NSIS installer's key Talvenor, an
# MSI's by product code), its shortcut leading to its own talvenor.exe, its reader.
whole() {
  entries "$1" >"$work/whole.entries"
  widths "$1"
  for f in talvenor.exe talvenor-read.exe talvenor-request.exe request.key; do
    [ -f "$folder/$f" ] || fail "$3: $product_name lacks $programs\\Talvenor\\$f"
  done
  if [ "$(grep -c . "$work/whole.entries")" != 1 ] || ! grep -q "^$view " "$work/whole.entries"; then
    fail "$3: not one entry $product_name in the $view view: $(tr '\n' ' ' <"$work/whole.entries")"
  fi
  case "$2 $(cat "$work/whole.entries")" in
    "nsis "*'\Uninstall\Talvenor' | "msi "*'\Uninstall\{'*'}') ;;
    *) fail "$3: the entry $product_name is not the $2 installation's: $(cat "$work/whole.entries")" ;;
  esac
  # The MSI's shortcut lies in the Start menu itself, the NSIS installer's in its
  # folder of the same name.
  echo "$menus" | while IFS= read -r m; do
    for link in "$m/$product_name.lnk" "$m/$product_name/$product_name.lnk"; do
      [ -f "$link" ] && printf '%s\n' "$link"
    done
  done >"$work/links"
  if [ "$(grep -c . "$work/links")" != 1 ]; then
    fail "$3: not one Start-menu shortcut $product_name: $(tr '\n' ' ' <"$work/links")"
  else
    target=$(lnk_target "$(cat "$work/links")")
    [ "$target" = "$windows_folder\\talvenor.exe" ] || fail "$3: the shortcut $product_name leads to $target"
  fi
  run 60 version wine "$windows_folder\\talvenor-read.exe" --version
  tr -d '\r' <"$work/version.out" | grep -qxF "talvenor-read $version_text" ||
    fail "$3: $product_name's talvenor-read.exe --version: $(cat "$work/version.out")"
}
# gone BITS STEP: nothing of the width is left: no folder, no entry, no shortcut.
gone() {
  entries "$1" >"$work/gone.entries"
  widths "$1"
  [ -e "$folder" ] && fail "$2: left behind: $programs\\Talvenor"
  [ -s "$work/gone.entries" ] && fail "$2: left behind: $(tr '\n' ' ' <"$work/gone.entries")"
  echo "$menus" | while IFS= read -r m; do
    if [ -e "$m/$product_name.lnk" ] || [ -e "$m/$product_name" ]; then echo "$m"; fi
  done >"$work/left"
  [ -s "$work/left" ] && fail "$2: left behind: the shortcut $product_name in $(cat "$work/left")"
}
# no_dangling_shortcut STEP: every shortcut in the Start menu leads to a file.
no_dangling_shortcut() {
  echo "$menus" | while IFS= read -r m; do
    [ -d "$m" ] && find "$m" -name '*.lnk'
  done | while IFS= read -r link; do
    target=$(lnk_target "$link")
    [ -f "$(unix_path "$target")" ] || say "FAIL: $1: the shortcut ${link##*/} leads to a missing $target"
  done >"$work/dangling"
  [ -s "$work/dangling" ] && { cat "$work/dangling"; failures=$((failures + 1)); }
  return 0
}
# fresh: a new prefix for the next pairing.
fresh() {
  timeout 30 wineserver -k >/dev/null 2>&1
  rm -rf "$WINEPREFIX"
  make_prefix
}

# Side by side: this width first, the other second, every pairing of kinds; the
# first removed, then the second.
[ "$other_built" = 1 ] && for kinds in "nsis nsis" "msi msi" "nsis msi" "msi nsis"; do
  first=${kinds% *} second=${kinds#* }
  step="$bits-bit $first, then $other_bits-bit $second"
  say "$step"
  fresh
  install "$bits" "$first" || { cat "$work/install.out"; fail "$step: installing the $bits-bit $first package"; continue; }
  install "$other_bits" "$second" || { cat "$work/install.out"; fail "$step: installing the $other_bits-bit $second package"; continue; }
  whole "$bits" "$first" "$step"
  whole "$other_bits" "$second" "$step"
  uninstall "$bits" "$first" "$step"
  gone "$bits" "$step, $bits-bit removed"
  whole "$other_bits" "$second" "$step, $bits-bit removed"
  no_dangling_shortcut "$step, $bits-bit removed"
  uninstall "$other_bits" "$second" "$step"
  gone "$other_bits" "$step, both removed"
done

# One width, both kinds: the second refused, the first left as it was.
for kinds in "nsis msi" "msi nsis"; do
  first=${kinds% *} second=${kinds#* }
  step="$bits-bit $first, then $bits-bit $second"
  say "$step"
  fresh
  install "$bits" "$first" || { cat "$work/install.out"; fail "$step: installing the $first package"; continue; }
  install "$bits" "$second" && fail "$step: the $second package went over the $first installation"
  whole "$bits" "$first" "$step"
  uninstall "$bits" "$first" "$step"
  gone "$bits" "$step, removed"
done

if [ "$other_built" = 0 ]; then
  finish "one width's second kind refused"
  echo "skipped: both widths side by side, for want of the other width's packages"
  exit 77
fi
finish "both widths side by side in every pairing, each removed alone; one width's second kind refused"
