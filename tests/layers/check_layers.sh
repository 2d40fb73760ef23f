#!/usr/bin/env bash
# Fails when a source file includes a header of a layer it may not use, or when two
# files include each other (see below). The rule is
# the table "Layers and what each may use" in docs/architecture.md: each row names a
# folder and, under "may use", the layers (and libraries) below it. Qt headers count
# as the layer "Qt".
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

# No two files include each other. A file stands with its header for one unit
# (x.cpp with x.h): a circle is two units each of which includes the other's header,
# directly or through its own source, such as a.cpp including b.h while b.cpp
# includes a.h. The search covers every source of the project, tests included.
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
for key in "${!edge[@]}"; do
  read -r a b <<<"$key"
  if [[ "$a" < "$b" && -n "${edge["$b $a"]+x}" ]]; then
    echo "include circle between $a and $b: ${edge[$key]}, and ${edge["$b $a"]}" >&2
    status=1
  fi
done

[ "$status" -eq 0 ] && echo "every include follows the layer table (${#allowed[@]} layers), and no two files include each other"
exit "$status"
