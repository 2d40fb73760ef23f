#!/usr/bin/env bash
# The layer check itself: it passes on a copy of the sources as they are, and fails,
# naming the fault, on the same copy with one bad include planted, for each kind of
# fault it guards against.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
check="$root/tests/layers/check_layers.py"
# The Python to run the check with (CTest gives the system's).
python=${PYTHON:-python3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

copy="$work/tree"
mkdir "$copy"
tar -C "$root" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -

if ! "$python" "$check" "$copy" >"$work/out" 2>&1; then
  echo "the check fails on the sources as they are:" >&2
  cat "$work/out" >&2
  exit 1
fi

failures=0
# file | line planted at its top | what the check must say
while IFS='|' read -r file planted expected; do
  [ -n "$file" ] || continue
  cp "$copy/$file" "$work/saved"
  { echo "$planted"; cat "$work/saved"; } >"$copy/$file"
  if "$python" "$check" "$copy" >"$work/out" 2>&1; then
    echo "FAIL: $file with '$planted' passes the check" >&2
    failures=$((failures + 1))
  elif ! grep -qF -- "$expected" "$work/out"; then
    echo "FAIL: $file with '$planted' fails without saying '$expected':" >&2
    cat "$work/out" >&2
    failures=$((failures + 1))
  else
    echo "ok: $file with '$planted': $(grep -F -- "$expected" "$work/out" | head -n 1)"
  fi
  cp "$work/saved" "$copy/$file"
done <<'CASES'
ui/cwnd.cpp|#include <QWidget>|ui/cwnd.cpp: includes a Qt side's header outside a qt/ folder
app/talvenor_app.cpp|#include <QString>|app/talvenor_app.cpp: includes a Qt side's header outside a qt/ folder
ui/win32/cwnd_win32.cpp|#include <QWidget>|ui/win32/cwnd_win32.cpp: includes a Qt side's header outside a qt/ folder
machine/probes.cpp|#include <QtCore/QString>|machine/probes.cpp: includes a header of Qt, which layer machine may not use
machine/probes.cpp|#include <windows.h>|machine/probes.cpp: includes a Win32 header outside a win32/ folder
ui/qt/cwnd_qt.cpp|#include <commctrl.h>|ui/qt/cwnd_qt.cpp: includes a Win32 header outside a win32/ folder
classlib/cfile.cpp|#include <unistd.h>|classlib/cfile.cpp: includes a POSIX header outside a posix/, linux/ or web/ folder
classlib/win32/file_win32.cpp|#include <unistd.h>|classlib/win32/file_win32.cpp: includes a POSIX header outside
reader/record_output.cpp|#include <sys/stat.h>|reader/record_output.cpp: includes a POSIX header outside
machine/system_snapshot.cpp|#include <linux/netlink.h>|machine/system_snapshot.cpp: includes a Linux header outside a linux/ folder
archive/carchive.cpp|#include <iconv.h>|archive/carchive.cpp: includes a POSIX header outside
classlib/posix/fileops_posix.cpp|#include <sys/xattr.h>|classlib/posix/fileops_posix.cpp: includes a Linux header outside a linux/ folder
classlib/web/xattr_web.cpp|#include <linux/magic.h>|classlib/web/xattr_web.cpp: includes a Linux header outside a linux/ folder
machine/probes.cpp|#include <fcntl.h>|machine/probes.cpp: includes a header of the POSIX and Windows C libraries outside
classlib/posix/fileops_posix.cpp|#include <malloc.h>|classlib/posix/fileops_posix.cpp: includes a header of glibc, the Windows C run-time and the page's C library outside a linux/, win32/ or web/ folder
classlib/posix/file_system_posix.cpp|#include <sys/vfs.h>|classlib/posix/file_system_posix.cpp: includes a Linux header outside a linux/ folder
intake/intake.cpp|#include <gmime/gmime.h>|intake/intake.cpp: includes a mail or archive library's header outside a linux/ folder
intake/win32/containers_win32.cpp|#include <archive.h>|intake/win32/containers_win32.cpp: includes a mail or archive library's header outside
machine/probes.cpp|#include <glib.h>|machine/probes.cpp: includes a mail or archive library's header outside
intake/intake.cpp|#include "machine/machine_tag.h"|intake/intake.cpp: includes a header of machine, which layer intake may not use
machine/probes.cpp|#include "ui/cwnd.h"|machine/probes.cpp: includes a header of ui, which layer machine may not use
classlib/cfile.cpp|#include "archive/carchive.h"|classlib/cfile.cpp: includes a header of archive, which layer classlib may not use
classlib/cstring.h|#include "classlib/exceptions.h"|include circle
classlib/cstring.cpp|#include "classlib/cmemfile.h"|classlib/cstring.cpp includes classlib/cmemfile.h
classlib/cobject.cpp|#include "machine/machine_tag.h"|classlib/cobject.cpp includes machine/machine_tag.h
CASES

# A circle of three units, each including the next one's header through its source.
mkdir -p "$copy/archive/ring"
printf '#include "archive/ring/b.h"\n' >"$copy/archive/ring/a.cpp"
printf '#include "archive/ring/c.h"\n' >"$copy/archive/ring/b.cpp"
printf '#include "archive/ring/a.h"\n' >"$copy/archive/ring/c.cpp"
touch "$copy/archive/ring/a.h" "$copy/archive/ring/b.h" "$copy/archive/ring/c.h"
if "$python" "$check" "$copy" >"$work/out" 2>&1; then
  echo "FAIL: a circle of three units passes the check" >&2
  failures=$((failures + 1))
elif ! grep -qE 'include circle archive/ring/(a -> archive/ring/b -> archive/ring/c -> archive/ring/a|b -> archive/ring/c -> archive/ring/a -> archive/ring/b|c -> archive/ring/a -> archive/ring/b -> archive/ring/c)' "$work/out"; then
  echo "FAIL: a circle of three units is not named in order:" >&2
  cat "$work/out" >&2
  failures=$((failures + 1))
else
  echo "ok: a circle of three units: $(grep 'include circle' "$work/out")"
fi

[ "$failures" -eq 0 ] || { echo "$failures planted fault(s) not caught" >&2; exit 1; }
echo "every planted fault fails the check"
