# Sourced by the install tests (installer_test.sh, msi_test.sh): a throw-away Wine
# prefix under $work, removed with its server at the end, and the helpers the checks
# use. Every Wine call is bounded; output goes to files, since Wine's background
# processes would hold a pipe open.
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No menu entries or file associations written into the user's desktop.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
cleanup() {
  timeout 30 wineserver -k >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
# fail TEXT: counts a failed check and says which.
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# run SECONDS NAME PROGRAM ARGS...: output in $work/NAME.out, the status returned.
run() {
  limit=$1 name=$2
  shift 2
  timeout "$limit" "$@" >"$work/$name.out" 2>&1
}
# finish TEXT: exits 1 when a check failed, else says TEXT.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "$1"
}
