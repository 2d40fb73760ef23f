#!/usr/bin/env bash
# Fails when a source file includes a header of a layer it may not use, a system's
# header outside that system's side folders, or when files include each other in a
# circle of any length (see below). The layer rule is the table "Layers and what each
# may use" in docs/architecture.md: each row names a folder and, under "may use", the
# layers (and libraries) below it. Qt headers count as the layer "Qt".
#
# The side rule, for every file of a layer folder: Qt's headers (and fontconfig's)
# only in a qt/ folder, the Win32 API's only in a win32/ folder, and POSIX's and
# Linux's (<unistd.h>, <fcntl.h>, <iconv.h>, <sys/...>, <linux/...>, ...) only in a
# posix/ or linux/ folder, or in a web/ one (the page's C library is a POSIX one);
# the mail and archive libraries' (GMime, GLib beneath it, libarchive) only in a
# linux/ folder, the one side they are built for.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
table="$root/docs/architecture.md"

declare -A allowed=()
while IFS='|' read -r _ _ folder _ uses _; do
  folder=$(sed 's/[` /]//g' <<<"$folder")
  [ -n "$folder" ] || continue
  # "classlib, Qt 6 Widgets (...)" -> " classlib Qt "
  list=" $folder "
  for word in $(sed 's/([^)]*)//g; s/,/ /g' <<<"$uses"); do list+="$word "; done
  allowed[$folder]=$list
done < <(awk '/^## Layers and what each may use/{on=1; next} on && /^## /{on=0} on && /^\| [a-z]/ && !/^\| layer /' "$table")

if [ "${#allowed[@]}" -lt 6 ]; then
  echo "cannot read the layer table of $table (found ${#allowed[@]} layers)" >&2
  exit 2
fi

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$root/$folder" ] || { echo "layer folder $folder/ named in $table does not exist" >&2; status=1; continue; }
  while IFS= read -r -d '' file; do
    while IFS= read -r line; do
      used=""
      if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([a-z_]+)/ ]]; then
        used=${BASH_REMATCH[1]}
        [ -n "${allowed[$used]+x}" ] || continue  # not a layer folder
      elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<Q[A-Za-z]*(/|\>) ]]; then
        used=Qt
      else
        continue
      fi
      if [[ ${allowed[$folder]} != *" $used "* ]]; then
        echo "${file#"$root"/}: includes a header of $used, which layer $folder may not use: $line" >&2
        status=1
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file" || true)
  done < <(find "$root/$folder" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print0)
done

# The side of a system header, or nothing for a portable one.
qt_header='^(Q[A-Za-z0-9]*|Qt[A-Za-z]+/.*|fontconfig/.*)$'
win32_header='^(windows|win[a-z0-9_]*|ws2[a-z0-9_]*|shellapi|shlobj|shlwapi|iphlpapi|commdlg|commctrl|objbase|ole2|oleauto|psapi|tlhelp32|dbghelp|userenv|io|direct|process)\.h$'
posix_header='^((sys|linux|net|netinet|netpacket|arpa|asm|bits)/.*|(unistd|fcntl|iconv|dirent|pwd|grp|poll|dlfcn|termios|ifaddrs|pthread|spawn|syslog|glob|fnmatch|langinfo|sched|semaphore|mntent|paths)\.h)$'
mail_header='^(gmime/.*|glib\.h|glib/.*|glib-object\.h|gio/.*|archive\.h|archive_entry\.h)$'
for folder in "${!allowed[@]}"; do
  [ -d "$root/$folder" ] || continue
  while IFS= read -r -d '' file; do
    rel=${file#"$root"/}
    while IFS= read -r line; do
      [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]] || continue
      header=${BASH_REMATCH[1]}
      if [[ $header =~ $qt_header ]]; then
        [[ /$rel == */qt/* ]] || { echo "$rel: includes a Qt side's header outside a qt/ folder: $line" >&2; status=1; }
      elif [[ $header =~ $win32_header ]]; then
        [[ /$rel == */win32/* ]] || { echo "$rel: includes a Win32 header outside a win32/ folder: $line" >&2; status=1; }
      elif [[ $header =~ $mail_header ]]; then
        [[ /$rel == */linux/* ]] ||
          { echo "$rel: includes a mail or archive library's header outside a linux/ folder: $line" >&2; status=1; }
      elif [[ $header =~ $posix_header ]]; then
        [[ /$rel == */posix/* || /$rel == */linux/* || /$rel == */web/* ]] ||
          { echo "$rel: includes a POSIX or Linux header outside a posix/ or linux/ folder: $line" >&2; status=1; }
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file" || true)
  done < <(find "$root/$folder" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print0)
done

# No circle of includes, of any length. A file stands with its header for one unit
# (x.cpp with x.h): a circle is a chain of units each of which includes the next
# one's header, directly or through its own source, and the last the first's, such as
# a.cpp including b.h, b.cpp including c.h and c.h including a.h. The search covers
# every source of the project, tests included; tsort(1) names the units of each
# circle it meets.
declare -A edge=()
while IFS= read -r -d '' file; do
  rel=${file#"$root"/}
  unit=${rel%.*}
  dir=$(dirname "$rel")
  while IFS= read -r line; do
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\.h\" ]] || continue
    target=${BASH_REMATCH[1]}
    # A name without a folder is the include's own folder's, where it lies there.
    if [[ $target != */* ]]; then
      [ -f "$root/$dir/$target.h" ] || continue
      target=$dir/$target
    fi
    [ "$target" != "$unit" ] || continue
    key="$unit $target"
    [ -n "${edge[$key]+x}" ] || edge[$key]="$rel includes $target.h"
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find "$root" -path "$root/build" -prune -o -path "$root/.git" -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0)

# Prints one line per circle: its units in order and the include behind each step.
describe_circle() {
  local -a units=("$@") order=()
  local n=${#units[@]} i forward=1 backward=1
  for ((i = 0; i < n; i++)); do
    [ -n "${edge["${units[i]} ${units[(i + 1) % n]}"]+x}" ] || forward=0
    [ -n "${edge["${units[(i + 1) % n]} ${units[i]}"]+x}" ] || backward=0
  done
  if [ "$forward" -eq 1 ]; then
    order=("${units[@]}")
  elif [ "$backward" -eq 1 ]; then
    for ((i = n - 1; i >= 0; i--)); do order+=("${units[i]}"); done
  else
    echo "include circle among ${units[*]}" >&2
    return
  fi
  local text="include circle ${order[0]}"
  local steps=""
  for ((i = 0; i < n; i++)); do
    text+=" -> ${order[(i + 1) % n]}"
    steps+="${steps:+, }${edge["${order[i]} ${order[(i + 1) % n]}"]}"
  done
  echo "$text: $steps" >&2
}

circle=()
while IFS= read -r line; do
  if [[ $line == *"input contains a loop:"* ]]; then
    [ "${#circle[@]}" -eq 0 ] || describe_circle "${circle[@]}"
    circle=()
    status=1
  elif [[ $line == tsort:\ * ]]; then
    circle+=("${line#tsort: }")
  fi
done < <(for key in "${!edge[@]}"; do echo "$key"; done | tsort 2>&1 >/dev/null || true)
[ "${#circle[@]}" -eq 0 ] || describe_circle "${circle[@]}"

[ "$status" -eq 0 ] && echo "every include follows the layer table (${#allowed[@]} layers) and the side folders, and no files include each other in a circle"
exit "$status"
