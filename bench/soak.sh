#!/usr/bin/env bash
# Soak run: stores 10,000 requests over one target while a random write, fsync,
# close, rename or open fails, checking after each store that the target is the old
# file or the complete new request and that no temporary file is left. Stops with a
# failure when it has not finished within SOAK_SECONDS (default 900).
# Usage: bench/soak.sh [BUILD_DIR [COUNT [SEED]]]   (default build/bench, 10000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/bench}" && pwd)
count=${2:-10000}
seed=${3:-}
limit=${SOAK_SECONDS:-900}
soak=$build/bin/talvenor-soak
[ -x "$soak" ] || { echo "soak.sh: $soak is missing; build the bench preset first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
# shellcheck disable=SC2086
timeout "$limit" "$soak" "$work" "$count" $seed || status=$?
if [ "$status" -eq 124 ]; then
  echo "soak.sh: not finished within $limit s" >&2
  exit 1
fi
exit "$status"
