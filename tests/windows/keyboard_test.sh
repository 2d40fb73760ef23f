#!/usr/bin/env bash
# The real request tool under Wine on a private Xvfb display, driven with the
# keyboard only, as a user would; first without its key setting, which must end it
# with status 1 after the message:
#   keyboard_test.sh WINDOWS_BIN_DIR LINUX_READER SHOT_DIR
# WINDOWS_BIN_DIR holds talvenor.exe, talvenor-read.exe and request.key; LINUX_READER
# is the Linux build's talvenor-read (when it is missing the written request is read
# with talvenor-read.exe under Wine instead); screenshots of the dialog and of the final
# message go to SHOT_DIR. Every wait is bounded; everything started here is ended here.
set -uo pipefail
bin=$1 linux_read=$2 shots=$3

work=$(mktemp -d /tmp/talvenor-keys-XXXXXX)
pids=()
export WINEPREFIX=$work/prefix WINEDEBUG=-all
cleanup() {
  wineserver -k >/dev/null 2>&1
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -n "${DISPLAY:-}" ] && import -window root "$shots/keyboard-test-failure.png" >/dev/null 2>&1
  exit 1
}
log() { echo "--- $*"; }

# Runs a command until it succeeds or limit seconds have passed.
within() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.5
  done
}

# A free display number.
for n in $(seq 71 120); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break
done
Xvfb :$n -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=:$n
within 20 xdpyinfo >/dev/null 2>&1 || within 20 [ -e /tmp/.X11-unix/X$n ] || fail "Xvfb did not start"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

log "making a Wine prefix"
timeout 600 wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot failed"

# The program with its key beside it, as installed.
mkdir -p "$work/app" "$work/requests"
cp "$bin/talvenor.exe" "$bin/request.key" "$work/app/"
winpath() { echo "Z:${1//\//\\}"; }

# The one visible window of that name, or nothing.
window() { timeout 10 xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
wait_window() {
  local name=$1 id=""
  local end=$((SECONDS + ${2:-60}))
  while [ -z "$id" ]; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.5
    id=$(window "$name")
  done
  echo "$id"
}
gone() { [ -z "$(window "$1")" ]; }
# Whether a message box showed exactly that text: Wine's message box traces the text
# it shows (WINEDEBUG=+msgbox), with backslashes doubled and line breaks as \n.
box_said() {
  local traced=${1//\\/\\\\}
  traced=${traced//$'\n'/\\n}
  within 10 grep -qF "MSGBOX_OnInit L\"$traced\"" "$work/talvenor.err"
}
# xdotool's --sync waits without limit: every call is bounded.
activate() { timeout 10 xdotool windowactivate --sync "$@"; }
# Brings the window to the front with the keyboard focus, and checks that it has it.
focus_on() {
  local i
  for i in $(seq 1 20); do
    activate "$1" >/dev/null 2>&1
    timeout 10 xdotool windowraise "$1" >/dev/null 2>&1
    sleep 0.5
    [ "$(timeout 10 xdotool getactivewindow 2>/dev/null)" = "$1" ] && return 0
  done
  return 1
}
keys() { timeout 30 xdotool key --clearmodifiers --delay 80 "$@"; }
type_text() { timeout 60 xdotool type --clearmodifiers --delay 60 "$1"; }

# A screenshot of a window with the window manager's frame around it.
shot() {
  local geometry
  geometry=$(timeout 10 xdotool getwindowgeometry --shell "$1" | awk -F= '
    /^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2}
    END{t = y < 40 ? y : 40; l = x < 6 ? x : 6; printf "%dx%d+%d+%d", w + 2 * l, h + t + 6, x - l, y - t}')
  timeout 30 import -window root -crop "$geometry" +repage "$2"
}

log "talvenor.exe without its request key setting"
mkdir -p "$work/nokey"
cp "$bin/talvenor.exe" "$work/nokey/"
(cd "$work/nokey" && WINEDEBUG=+msgbox exec wine talvenor.exe >"$work/nokey.out" 2>"$work/nokey.err") &
nokey=$!
pids+=($nokey)
box=$(wait_window talvenor 90) || fail "no message box without the key setting"
within 10 grep -q 'MSGBOX_OnInit L"Request key setting .*request\.key is missing\."' "$work/nokey.err" ||
  fail "the box does not say that the key setting is missing: $(grep MSGBOX_OnInit "$work/nokey.err")"
[ -z "$(window "Zemora Key Request")" ] || fail "the request dialog opened without a key setting"
focus_on "$box" || fail "the key setting's message box does not take the keyboard"
keys Return
# Ended: gone, or a zombie this shell has not reaped yet.
nokey_ended() {
  local state
  state=$(ps -o stat= -p "$nokey" 2>/dev/null)
  [ -z "$state" ] || [[ $state == Z* ]]
}
within 30 nokey_ended || fail "talvenor.exe without its key setting is still running"
wait "$nokey"
status=$?
[ "$status" -eq 1 ] || fail "talvenor.exe without its key setting ended with status $status, expected 1"

log "starting talvenor.exe"
(cd "$work/app" && WINEDEBUG=+msgbox exec wine talvenor.exe >"$work/talvenor.out" 2>"$work/talvenor.err") &
app=$!
pids+=($app)
dialog=$(wait_window "Zemora Key Request" 90) || fail "the request dialog did not appear"
sleep 3  # Wine draws the first frame late
activate "$dialog" >/dev/null 2>&1
shot "$dialog" "$shots/request-dialog-wine.png" || fail "no screenshot of the dialog"

log "Enter on empty fields"
keys Return
box=$(wait_window talvenor 20) || fail "no message box after Enter on empty fields"
box_said "Required Data Is Missing." || fail "the box does not say \"Required Data Is Missing.\""
focus_on "$box" || fail "the message box does not take the keyboard"
keys Return
within 20 gone talvenor || fail "the message box stayed"

log "name, Tab, company, Enter"
focus_on "$dialog" || fail "the dialog does not take the keyboard back"
type_text "Ann Example"
keys Tab
type_text "Acme Ltd"
keys Return
save=$(wait_window "Save As" 30) || fail "no save dialog"
sleep 2
focus_on "$save" || fail "the save dialog does not take the keyboard"
printf '' | xclip -selection clipboard >/dev/null 2>&1
keys ctrl+a ctrl+c
sleep 1
proposed=$(timeout 5 xclip -o -selection clipboard 2>/dev/null)
[ "$proposed" = "ZEMRequest.qrx" ] || fail "the save dialog proposes '$proposed'"

target=$(winpath "$work/requests/keyboard-request")
type_text "$target"
keys Return
# The folder opens in Wine's explorer, which may take the focus from the final box.
final=$(wait_window talvenor 30) || fail "no final message"
sleep 3
focus_on "$final" || fail "the final message does not take the keyboard"
sleep 1
shot "$final" "$shots/final-message-wine.png" || fail "no screenshot of the final message"
box_said "License file: $target.qrx written.

E-mail this file to ZEM to obtain a SoftKey.

When you receive the key, double-click the file and QZ will install it." || fail "the final message is not the expected one"

log "Enter ends the program"
focus_on "$final" || fail "the final message does not take the keyboard"
keys Return
# Ended: gone, or a zombie this shell has not reaped yet.
ended() {
  local state
  state=$(ps -o stat= -p "$app" 2>/dev/null)
  [ -z "$state" ] || [[ $state == Z* ]]
}
within 30 ended || fail "talvenor.exe is still running"
wait "$app"
status=$?
[ "$status" -eq 0 ] || fail "talvenor.exe ended with status $status"

request=$work/requests/keyboard-request.qrx
[ -f "$request" ] || fail "no request file at $request"
[ ! -e "$work/requests/keyboard-request" ] || fail "a file without the extension was written as well"
if [ -x "$linux_read" ]; then
  log "reading the request with $linux_read"
  "$linux_read" --key "$bin/request.key" "$request" >"$work/read.txt" 2>&1 || fail "the Linux reader failed: $(cat "$work/read.txt")"
else
  log "no Linux reader at '$linux_read': reading with talvenor-read.exe"
  timeout 60 wine "$bin/talvenor-read.exe" --key "$(winpath "$bin/request.key")" "$(winpath "$request")" \
    >"$work/read.txt" 2>&1 || fail "the Windows reader failed: $(cat "$work/read.txt")"
fi
tr -d '\r' <"$work/read.txt" >"$work/read-lf.txt"
cat "$work/read-lf.txt"
grep -qxF 'name: "Ann Example"' "$work/read-lf.txt" || fail "the request does not hold the typed name"
grep -qxF 'company: "Acme Ltd"' "$work/read-lf.txt" || fail "the request does not hold the typed company"
grep -qxF 'system description line 2: "Windows NT/2000, v6.1.7601 Service Pack 1"' "$work/read-lf.txt" ||
  fail "the request does not hold the system line of Wine's answers"
log "passed"
