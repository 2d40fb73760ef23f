#!/bin/sh
# The built talvenor-request given paths that the kernel resolves otherwise than by
# their text: a relative name in a working folder that was removed or whose path is
# longer than PATH_MAX (refused with the reason, nothing written elsewhere, as root
# and as nobody), and, as root only, /proc/PID/root of a process in another mount
# namespace and /proc/self/fd/N of a folder hidden under a mount (the request lands
# in the very folder the path stands for). Every mount is made in a mount namespace of
# its own and goes with it.
# Usage: request_paths_test.sh TALVENOR-REQUEST TALVENOR-READ
set -u
request=$(realpath "$1")
reader=$(realpath "$2")
skip=77

work=$(mktemp -d /tmp/talvenor-paths-XXXXXX) || exit 1
chmod 755 "$work"
sleeper=
cleanup() {
  [ -n "$sleeper" ] && kill "$sleeper" 2>/dev/null
  # The deep folders' full paths are too long for rm: removed from where they start.
  [ -d "$work/deep" ] && (cd "$work/deep" && rm -rf d*)
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The state of a file that a walk from the root would write: its bytes, or "absent".
state() { if [ -e "$1" ]; then cksum <"$1"; else echo absent; fi; }

# Runs talvenor-request with the arguments after the first, in the working folder the
# first makes (a shell command), as the user of "$as"; leaves the status in $status
# and standard error in $err.
as=
run_in() {
  enter=$1
  shift
  if [ -n "$as" ]; then
    setpriv --reuid="$as" --regid="$as" --clear-groups sh -c "$enter && exec \"\$0\" \"\$@\"" "$request" "$@" \
      >"$work/out" 2>"$work/err"
  else
    sh -c "$enter && exec \"\$0\" \"\$@\"" "$request" "$@" >"$work/out" 2>"$work/err"
  fi
  status=$?
  err=$(cat "$work/err")
}

# A working folder that no longer exists, and one whose path is longer than PATH_MAX:
# the default name would lose its first character at the root, -o xq.qrx its "x".
relative_cases() {
  who=${as:-$(id -un)}
  base=$work/base-$who
  mkdir "$base" && chmod 777 "$base"
  before=$(state /EMRequest.qrx)
  run_in "mkdir '$base/gone' && cd '$base/gone' && rmdir '$base/gone'" --name A --company B
  [ "$status" = 1 ] || fail "removed working folder, as $who: status $status"
  case $err in
  *"cannot open ZEMRequest.qrx for writing: the working folder no longer exists") ;;
  *) fail "removed working folder, as $who: $err" ;;
  esac
  [ "$(state /EMRequest.qrx)" = "$before" ] || fail "removed working folder, as $who: /EMRequest.qrx written"

  deep="mkdir -p '$work/deep' && cd '$work/deep'"
  part=$(printf '%0200d' 0 | tr 0 d)
  for _ in $(seq 21); do deep="$deep && { [ -d $part ] || mkdir -m 777 $part; } && cd -P $part"; done
  before=$(state /q.qrx)
  run_in "$deep" --name A --company B -o xq.qrx
  [ "$status" = 1 ] || fail "working folder beyond PATH_MAX, as $who: status $status"
  case $err in
  *"cannot open xq.qrx for writing: File name too long") ;;
  *) fail "working folder beyond PATH_MAX, as $who: $err" ;;
  esac
  [ "$(state /q.qrx)" = "$before" ] || fail "working folder beyond PATH_MAX, as $who: /q.qrx written"
}

relative_cases
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1; then
  as=65534
  relative_cases
  as=
else
  echo "SKIP (part): the cases as nobody need root and setpriv(1)"
fi

if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null 2>&1 || ! unshare -m true 2>/dev/null; then
  echo "SKIP (part): /proc/PID/root and /proc/self/fd need root and unshare(1) for mount namespaces"
  [ "$failures" = 0 ] || exit 1
  exit $skip
fi

# 1. /proc/PID/root of a process in another mount namespace, where a tmpfs lies over
# $work/ns: the request replaces that namespace's file, never this one's.
mkdir "$work/ns"
printf ours >"$work/ns/r.qrx"
unshare -m --propagation private sh -c "mount -t tmpfs none '$work/ns' && printf theirs >'$work/ns/r.qrx' &&
  : >'$work/ready' && exec sleep 60" &
sleeper=$!
for _ in $(seq 50); do [ -e "$work/ready" ] && break; sleep 0.1; done
theirs=/proc/$sleeper/root$work/ns/r.qrx
if [ "$(cat "$theirs" 2>/dev/null)" != theirs ]; then
  fail "no process in another mount namespace"
else
  run_in true --name A --company B --quiet -o "$theirs"
  [ "$status" = 0 ] || fail "/proc/PID/root: status $status, $err"
  [ "$(cat "$work/ns/r.qrx")" = ours ] || fail "/proc/PID/root: this namespace's file was replaced"
  "$reader" --json "$theirs" >"$work/read" 2>&1 || fail "/proc/PID/root: the other namespace's file is no request"
  grep -q '"name": *"A"' "$work/read" || fail "/proc/PID/root: read back: $(cat "$work/read")"
fi
kill "$sleeper" 2>/dev/null
wait "$sleeper" 2>/dev/null
sleeper=

# 2. /proc/self/fd/7, a folder held open before a tmpfs was mounted over it: the
# request lands in the held folder, and the tmpfs stays empty.
mkdir "$work/hidden"
unshare -m --propagation private sh -c "exec 7<'$work/hidden' && mount -t tmpfs none '$work/hidden' &&
  '$request' --name A --company B --quiet -o /proc/self/fd/7/r.qrx 2>'$work/err'; echo \$? >'$work/status';
  ls -A '$work/hidden' >'$work/over'"
[ "$(cat "$work/status")" = 0 ] || fail "/proc/self/fd: status $(cat "$work/status"), $(cat "$work/err")"
[ ! -s "$work/over" ] || fail "/proc/self/fd: written into the mount over the folder: $(cat "$work/over")"
"$reader" --json "$work/hidden/r.qrx" >"$work/read" 2>&1 || fail "/proc/self/fd: the held folder has no request"

[ "$failures" = 0 ] || exit 1
echo "all paths reached the file the system's own open reaches"
