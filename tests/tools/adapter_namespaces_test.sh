#!/bin/sh
# Runs the reader's --machine in network namespaces of software links only and
# changes them the way desktops change theirs: a docker0 bridge with a veth into a
# second namespace, a tun named wg0, a link deleted and made again (a higher index),
# links renamed, every link down. The adapter chosen, and the address sent, must not
# move. Nothing is sent anywhere; every namespace made here is removed at the end.
# Usage: adapter_namespaces_test.sh TALVENOR-READ
set -u
reader=$1
skip=77

if [ "$(id -u)" != 0 ] || ! command -v ip >/dev/null 2>&1 || ! command -v nsenter >/dev/null 2>&1 ||
  ! command -v setpriv >/dev/null 2>&1; then
  echo "SKIP: network namespaces need root, ip(8), nsenter(1) and setpriv(1) here"
  exit $skip
fi

host=tv-host-$$
far=tv-far-$$
cleanup() {
  ip netns del "$host" 2>/dev/null
  ip netns del "$far" 2>/dev/null
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

if ! ip netns add "$host" 2>/dev/null || ! ip netns add "$far" 2>/dev/null; then
  echo "SKIP: network namespaces cannot be made here"
  exit $skip
fi
if ! ip -n "$host" link add eth0 address 52:54:00:12:34:56 type veth peer name up0 netns "$far" 2>/dev/null; then
  echo "SKIP: veth links cannot be made here"
  exit $skip
fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
in_host() { ip -n "$host" "$@" || fail "ip -n $host $*"; }

# An ordinary user, where that user can reach the reader.
user="setpriv --reuid=65534 --regid=65534 --clear-groups"
ways="exec enter"
if $user test -x "$reader" 2>/dev/null; then
  ways="$ways user"
else
  echo "note: user 65534 cannot run $reader; the reader runs as root only"
fi

# The adapter --machine --json names, its address text and how many links it passed
# over, as "NAME ADDRESS COUNT"; run through ip netns exec (its own sysfs), as root
# and as an ordinary user, or nsenter (the sysfs of the namespace the test started
# in, another one's).
chosen() {
  case $1 in
    exec) out=$(ip netns exec "$host" "$reader" --machine --json) ;;
    user) out=$(ip netns exec "$host" $user "$reader" --machine --json) ;;
    enter) out=$(nsenter --net="/run/netns/$host" "$reader" --machine --json) ;;
  esac || { fail "the reader failed ($1)"; return; }
  printf '%s' "$out" | python3 -c '
import json, sys
r = json.load(sys.stdin)
a = r["adapter"]
print(a["name"], r["mac_address"]["text"], len(a["passed_over"]))'
}

links() { ip -n "$host" -o link show | wc -l; }

# expect STEP NAME: the adapter is NAME with the first address, whichever sysfs the
# reader sees and whoever runs it, and every other link is passed over with a reason.
expect() {
  step=$1
  want="$2 52-54-00-12-34-56 $(($(links) - 1))"
  for way in $ways; do
    got=$(chosen $way)
    [ "$got" = "$want" ] || fail "$step ($way): got \"$got\", want \"$want\""
  done
  echo "ok: $step: $want"
}

in_host link add eth1 address 52:54:00:65:43:21 type veth peer name up1 netns "$far"
in_host link set eth0 up
in_host link set eth1 up
in_host link set lo up
expect "two links" eth0

in_host link add docker0 type bridge
in_host link add vethc0 type veth peer name eth0 netns "$far"
in_host link set vethc0 master docker0
in_host link set docker0 up
in_host link set vethc0 up
expect "docker0 with a veth into the second namespace" eth0

in_host tuntap add dev wg0 mode tun
in_host link set wg0 up
expect "a tun named wg0" eth0

before=$(ip -n "$host" -o link show eth0 | cut -d: -f1)
in_host link del eth0
in_host link add eth0 address 52:54:00:12:34:56 type veth peer name up0 netns "$far"
in_host link set eth0 up
after=$(ip -n "$host" -o link show eth0 | cut -d: -f1)
[ "$after" -gt "$before" ] || fail "eth0 was made again with index $after, not above $before"
expect "eth0 made again with a higher index" eth0

in_host link set eth1 down
in_host link set eth1 name aa0
in_host link set aa0 up
in_host link set eth0 down
in_host link set eth0 name zz0
in_host link set zz0 up
expect "links renamed" zz0

for name in $(ip -n "$host" -o link show | cut -d: -f2 | cut -d@ -f1); do in_host link set "$name" down; done
expect "every link down" zz0

# A link with as many alternative names as the kernel takes (127 characters each) is
# described in one message of more than 64 KiB: the list stays whole.
i=1
while [ $i -le 496 ]; do
  name=$(printf 'alternative-name-%03d-' $i)
  name=$name$(printf "%0$((127 - ${#name}))d" 0)
  ip -n "$host" link property add dev zz0 altname "$name" 2>/dev/null || break
  i=$((i + 1))
done
[ $i -gt 250 ] || fail "only $((i - 1)) alternative names could be given to zz0"
expect "zz0 with $((i - 1)) alternative names" zz0

# The listing names the adapter on its own line, and one line for each link passed over.
listing=$(ip netns exec "$host" "$reader" --machine) || fail "the reader failed (listing)"
printf '%s\n' "$listing" | grep -qx 'adapter: "zz0, a software link (veth), current address"' ||
  fail "no adapter line in the listing: $listing"
passed=$(printf '%s\n' "$listing" | grep -c '^passed over: "')
[ "$passed" -eq $(($(links) - 1)) ] || fail "$passed links passed over in the listing, not $(($(links) - 1))"

[ "$failures" -eq 0 ] || exit 1
echo "PASS"
