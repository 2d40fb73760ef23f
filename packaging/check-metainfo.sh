#!/usr/bin/env bash
# Fails on AppStream metadata that a software centre would show with a dead link: an
# address under a domain reserved never to resolve (RFC 2606, RFC 6761), or one that
# appstreamcli cannot reach. The validation runs with its network checks, so every
# address the metadata names must answer; metadata that names none validates the same
# with and without a network.
# Usage: check-metainfo.sh APPSTREAMCLI METAINFO
set -euo pipefail
appstreamcli=$1 metainfo=$2

status=0
while IFS= read -r url; do
  host=$(sed -E 's#^[a-z]+://([^/:?#]+).*#\1#' <<<"$url" | tr 'A-Z' 'a-z')
  if grep -Eq '(^|\.)(invalid|test|example|localhost|example\.com|example\.net|example\.org)\.?$' <<<"$host"; then
    echo "$metainfo: $url is under a reserved domain and never resolves"
    status=1
  fi
done < <(grep -Eo '[a-zA-Z]+://[^<>" ]+' "$metainfo" || true)

timeout 120 "$appstreamcli" validate --explain "$metainfo" || status=1
exit $status
