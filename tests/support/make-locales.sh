#!/usr/bin/env bash
# Compiles the locales the locale tests run under into one folder, for LOCPATH:
# make-locales.sh DIR. Needs no root and leaves the system's locales alone. A
# locale that cannot be compiled here is left out; the tests that want it skip.
set -u
dir=$1
mkdir -p "$dir"
# Each locale is compiled on its own (localedef takes one processor), all at once.
make_one() {
  local name=$1
  [ -d "$dir/$name.UTF-8" ] && return
  if ! localedef -i "$name" -f UTF-8 "$dir/$name.UTF-8" 2>"$dir/$name.log"; then
    # localedef also fails on warnings it can live with; keep what it made.
    [ -f "$dir/$name.UTF-8/LC_CTYPE" ] || echo "make-locales: $name.UTF-8 not made, see $dir/$name.log"
  fi
}
for name in de_DE fr_FR tr_TR ja_JP; do
  make_one "$name" &
done
wait
exit 0
