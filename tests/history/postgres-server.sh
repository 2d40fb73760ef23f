#!/bin/sh
# Starts or stops a PostgreSQL server of Debian's packages for the history tests: a
# cluster in a new folder under /tmp, reached only through a Unix socket in that
# folder (no TCP). As root the server runs as the postgres user (PostgreSQL refuses
# root), the folder then owned by it.
#
#   postgres-server.sh start STATE   makes the cluster and starts it; STATE/socket_dir
#                                    then names the socket's folder, or STATE/absent
#                                    says why there is no server (no binaries)
#   postgres-server.sh stop STATE    stops it and removes its folder
set -eu
bin=${TALVENOR_PG_BIN:-/usr/lib/postgresql/15/bin}
command=$1
state=$2
as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
case $command in
start)
  mkdir -p "$state"
  rm -f "$state/socket_dir" "$state/absent"
  if [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
    echo "no PostgreSQL server binaries in $bin (Debian's postgresql package)" > "$state/absent"
    exit 0
  fi
  dir=$(mktemp -d /tmp/talvenor-pg-XXXXXX)
  if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$dir"; fi
  as_server "$bin/initdb" -D "$dir/data" -U talvenor -A trust -E UTF8 --no-locale --no-sync >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  # A role that must give a password, for the tests that it never shows.
  as_server sh -c "printf 'local all pwuser scram-sha-256\nlocal all all trust\n' > '$dir/data/pg_hba.conf'"
  as_server sh -c "printf \"listen_addresses = ''\nunix_socket_directories = '%s'\nfsync = off\nmax_connections = 60\n\" '$dir' >> '$dir/data/postgresql.conf'"
  as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null ||
    { cat "$dir/server.log" >&2; exit 1; }
  as_server "$bin/psql" -h "$dir" -U talvenor -d postgres -q -c "CREATE ROLE pwuser LOGIN PASSWORD 'Right-Pw-7'" >/dev/null
  echo "$dir" > "$state/socket_dir"
  ;;
stop)
  if [ -f "$state/socket_dir" ]; then
    dir=$(cat "$state/socket_dir")
    as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    rm -f "$state/socket_dir"
  fi
  ;;
*)
  echo "usage: $0 start|stop STATE" >&2
  exit 2
  ;;
esac
