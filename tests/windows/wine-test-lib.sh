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
