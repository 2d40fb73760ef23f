# Sourced by the install tests (installer_test.sh, msi_test.sh): a throw-away Wine
# prefix under $work, removed with its server at the end, and the helpers the checks
# use. Every Wine call is bounded; output goes to files, since Wine's background
# processes would hold a pipe open. The prefix is a copy of the run's template where
# the test fixture made one (TALVENOR_WINE_TEMPLATE, cmake/wine-prefix.sh), else
# made here; the run's display, where there is one, shows the programs started.
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
if [ -n "${TALVENOR_WINE_DISPLAY_FILE:-}" ] && [ -s "$TALVENOR_WINE_DISPLAY_FILE" ]; then
  DISPLAY=$(cat "$TALVENOR_WINE_DISPLAY_FILE")
  export DISPLAY
fi
# No menu entries or file associations written into the user's desktop.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
cleanup() {
  timeout 30 wineserver -k >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
# say TEXT...: prints the text as it is; echo would turn the \t of a Windows path
# such as Talvenor\talvenor.exe into a tab.
say() { printf '%s\n' "$*"; }
# fail TEXT: counts a failed check and says which.
fail() {
  say "FAIL: $*"
  failures=$((failures + 1))
}
# run SECONDS NAME PROGRAM ARGS...: output in $work/NAME.out, the status returned.
run() {
  limit=$1 name=$2
  shift 2
  timeout "$limit" "$@" >"$work/$name.out" 2>&1
}
# make_prefix: the test's own prefix, copied from the template or made anew.
make_prefix() {
  if [ -n "${TALVENOR_WINE_TEMPLATE:-}" ] && [ -d "$TALVENOR_WINE_TEMPLATE" ]; then
    cp -a "$TALVENOR_WINE_TEMPLATE" "$WINEPREFIX" || { echo "FAIL: copying the prefix template"; exit 1; }
    rm -f "$WINEPREFIX/drive_c/.windows-serial"
  else
    run 180 wineboot wineboot -i || { cat "$work/wineboot.out"; echo "FAIL: wineboot"; exit 1; }
  fi
  # A prefix with 32-bit support, as every 64-bit Windows: both Program Files.
  [ -d "$WINEPREFIX/drive_c/Program Files (x86)" ] ||
    { echo "FAIL: the prefix has no 32-bit support (is wine32:i386 installed?)"; exit 1; }
}
# finish TEXT: exits 1 when a check failed, else says TEXT.
finish() {
  if [ "$failures" -ne 0 ]; then
    say "$failures check(s) failed"
    exit 1
  fi
  say "$1"
}
# lnk_target FILE.lnk: the Windows path of the program a shell link starts.
lnk_target() { tr -d '\000' <"$1" | tr -c '[:print:]' '\n' | grep -aoi '[A-Z]:\\[^:]*\.exe' | head -n 1; }
# unix_path C:\PATH: where a path on drive C: of the prefix lies.
unix_path() { printf '%s\n' "$WINEPREFIX/drive_c/$(printf '%s' "${1#?:\\}" | tr '\\' '/')"; }
# starts_tool FILE.lnk: opens the shell link as the Start menu would and waits for
# the request tool's dialog; then ends the prefix's processes (the display has no
# window manager to give the dialog the keyboard for an Esc).
starts_tool() {
  [ -n "${DISPLAY:-}" ] || { fail "no display to start $(basename "$1") on"; return 1; }
  timeout 60 wine start /unix "$1" >"$work/start.out" 2>&1 </dev/null
  window=
  for _ in $(seq 120); do
    window=$(timeout 10 xdotool search --onlyvisible --name '^Zemora Key Request$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.5
  done
  [ -n "$window" ] || { fail "opening $(basename "$1") showed no request dialog"; return 1; }
  timeout 30 wineserver -k >/dev/null 2>&1
  timeout 30 wineserver -w >/dev/null 2>&1
  return 0
}

# The checks both installers' tests make (installer_test.sh for NSIS, msi_test.sh
# for the MSI).

# widths BITS: where an installer of that width puts the programs and its entry.
# A 64-bit one writes the 64-bit Program Files and registry view; a 32-bit one
# Program Files (x86) and the 32-bit view (Wow6432Node), as Windows gives them to
# 32-bit programs. Sets programs, other (the other Program Files), view,
# other_view, folder (the Talvenor folder on the prefix's drive), windows_folder and
# product_name, the name of the width's entry and shortcut ("Talvenor (64-bit)").
widths() {
  product_name="Talvenor ($1-bit)"
  if [ "$1" = 64 ]; then
    programs='Program Files' other='Program Files (x86)' view=/reg:64 other_view=/reg:32
  else
    programs='Program Files (x86)' other='Program Files' view=/reg:32 other_view=/reg:64
  fi
  folder="$WINEPREFIX/drive_c/$programs/Talvenor"
  windows_folder="C:\\$programs\\Talvenor"
}
# reg_query NAME KEY VIEW: the key's values in the registry view (/reg:64,
# /reg:32) in $work/NAME.txt, without carriage returns; the status of reg query.
reg_query() {
  run 60 "$1" wine reg query "$2" "$3"
  reg_status=$?
  tr -d '\r' <"$work/$1.out" >"$work/$1.txt"
  return $reg_status
}
# check_files "FILE..." REQUEST.KEY: exactly these files in the Talvenor folder,
# nothing in the other Program Files, the request key as built.
check_files() {
  for f in $1; do
    [ -f "$folder/$f" ] || fail "not installed: $programs\\Talvenor\\$f"
  done
  [ -e "$WINEPREFIX/drive_c/$other/Talvenor" ] && fail "installed into $other as well"
  # Nothing installed beyond what is expected (a stray share\ or bin\ folder).
  for f in "$folder"/*; do
    case " $1 " in *" ${f##*/} "*) ;; *) fail "unexpected in the Talvenor folder: ${f##*/}" ;; esac
  done
  [ -f "$folder/request.key" ] && { cmp -s "$2" "$folder/request.key" || fail "the installed request.key differs"; }
}
# check_shortcut FILE.lnk NAME [TARGET]: the shortcut is there and leads to a file
# that is there (to TARGET, where given).
check_shortcut() {
  [ -f "$1" ] || { fail "no Start-menu shortcut $2"; return 1; }
  target=$(lnk_target "$1")
  say "shortcut $2: $target"
  [ -n "$target" ] && [ -f "$(unix_path "$target")" ] || fail "the shortcut $2 leads to no file: $target"
  [ -z "${3:-}" ] || [ "$target" = "$3" ] || fail "the shortcut $2 does not lead to $3"
}
# entry_has ENTRY.txt NAME TYPE DATA: the Add/Remove Programs entry (reg_query's
# file) holds the value NAME of that type with exactly that data.
entry_has() {
  grep -qxF "    $2    $3    $4" "$1" || fail "Add/Remove Programs entry lacks $2 $3 $4"
}
# check_entry ENTRY.txt DISPLAY_VERSION INSTALL_LOCATION DISPLAY_ICON: the values
# every installer's entry carries, the width's name ($product_name), NoModify and NoRepair as the DWORDs Windows
# reads, the icon a file that is there and EstimatedSize a DWORD near the size of
# the Talvenor folder.
check_entry() {
  entry_has "$1" DisplayName REG_SZ "$product_name"
  entry_has "$1" Publisher REG_SZ Talvenor
  entry_has "$1" DisplayVersion REG_SZ "$2"
  entry_has "$1" InstallLocation REG_SZ "$3"
  entry_has "$1" DisplayIcon REG_SZ "$4"
  entry_has "$1" NoModify REG_DWORD 0x1
  entry_has "$1" NoRepair REG_DWORD 0x1
  [ -f "$(unix_path "$4")" ] || fail "the entry's DisplayIcon is not there: $4"
  size=$(sed -n 's/^    EstimatedSize    REG_DWORD    \(0x[0-9a-fA-F]*\)$/\1/p' "$1")
  installed_kib=$(du -sk "$folder" | cut -f1)
  # The installers count file sizes, du blocks: near each other, and above 100 KiB.
  if [ -z "$size" ] || [ $((size)) -lt 100 ] || [ $((size)) -gt $((installed_kib * 2)) ]; then
    fail "Add/Remove Programs entry's EstimatedSize ${size:-missing} is not the installation's size (du: $installed_kib KiB)"
  fi
}
# check_programs "EXPECTED --version LINE": the installed reader runs from its
# folder (it imports nothing but Windows' DLLs), the installed talvenor-request
# finds the request key beside it, and the reader reads what it wrote.
check_programs() {
  if run 60 version wine "$windows_folder\\talvenor-read.exe" --version; then
    tr -d '\r' <"$work/version.out" >"$work/version.txt"
    printf '%s\n' "$1" | cmp -s - "$work/version.txt" || {
      say "expected: $1"
      say "got:"
      cat "$work/version.txt"
      fail "talvenor-read.exe --version"
    }
  else
    cat "$work/version.out"
    fail "the installed talvenor-read.exe did not run"
  fi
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
}
# check_removed KEY...: after the uninstall, neither the Talvenor folder nor any
# of the registry keys is left, in either view.
check_removed() {
  [ -e "$folder" ] && fail "left behind: $programs\\Talvenor ($(ls "$folder" | tr '\n' ' '))"
  for k in "$@"; do
    for v in /reg:64 /reg:32; do
      reg_query query "$k" $v && fail "left behind: registry key $k ($v)"
    done
  done
}
