#!/usr/bin/env bash
# The store on a PostgreSQL server against the file store, on N entries per table (default 1,000,000): the
# import into the server (COPY, atomic swap) in entries per second, keystroke latency over the local socket,
# the time of suggestions of near spellings and of searches inside articles, each with the file store's
# beside it (the answers compared), and the load of CLIENTS concurrent lookup clients for SECONDS against one
# server, then the same with the file store read by CLIENTS processes.
#   usage: bench/server.sh [N] [CLIENTS] [SECONDS]      (defaults 1000000 50 60)
# A private server is started for the run (initdb in a temporary directory, a Unix socket there, as nobody
# when run as root) and stopped at the end; it needs Debian's postgresql package (scripts/setup.sh).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

N="${1:-1000000}"
CLIENTS="${2:-50}"
SECS="${3:-60}"
bench_build sorbek-tool sorbek-gendict sorbek-bench-server
bench_prepare "$N"
PGBIN=/usr/lib/postgresql/15/bin
[ -x "$PGBIN/initdb" ] || { echo "server.sh: PostgreSQL is not installed (scripts/setup.sh)" >&2; exit 1; }

PGDIR="$(mktemp -d /tmp/sorbek-pgbench-XXXXXX)"
as_server() { if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi; }
[ "$(id -u)" = 0 ] && chown nobody:nogroup "$PGDIR"
as_server "$PGBIN/initdb" -D "$PGDIR/data" -U admin -A trust -E UTF8 --locale=C >/dev/null
as_server "$PGBIN/pg_ctl" -D "$PGDIR/data" -l "$PGDIR/server.log" -w \
  -o "-k $PGDIR -c listen_addresses='' -c max_connections=120 -c shared_buffers=256MB" start >/dev/null
trap 'as_server "$PGBIN/pg_ctl" -D "$PGDIR/data" -m fast -w stop >/dev/null; rm -rf "$PGDIR"' EXIT
"$PGBIN/psql" -X -q -h "$PGDIR" -U admin -d postgres -c "CREATE DATABASE sorbek"
CONN="host=$PGDIR dbname=sorbek user=admin"

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); $N entries per table"
echo "file store build: $(grep -v '^builder:' "$BENCH_DATA/builder.txt" | tr '\n' ' ')"
s=$EPOCHREALTIME
"$BUILD/tools/sorbek-tool" import --store "$CONN" --replace --tj-ru "$BENCH_DATA/tj-ru.tsv" --ru-tj "$BENCH_DATA/ru-tj.tsv"
e=$EPOCHREALTIME
awk -v s="$s" -v e="$e" -v n="$N" 'BEGIN { printf "server import, both tables: %.1f s, %.0f entries/s\n", e - s, 2 * n / (e - s) }'
echo "server database size: $("$PGBIN/psql" -X -q -A -t -h "$PGDIR" -U admin -d sorbek \
  -c "SELECT pg_size_pretty(pg_database_size('sorbek'))")"

B="$BUILD/bench/sorbek-bench-server"
"$B" keystrokes "$CONN" "$BENCH_DATA/DBase/sorbek.ADD" "$BENCH_DATA/sorbek.key" "$BENCH_DATA/tj-ru.tsv" 500
"$B" suggest "$CONN" "$BENCH_DATA/DBase/sorbek.ADD" "$BENCH_DATA/sorbek.key" "$BENCH_DATA/tj-ru.tsv" 500
"$B" fulltext "$CONN" "$BENCH_DATA/DBase/sorbek.ADD" "$BENCH_DATA/sorbek.key" 200 20
"$B" load "$CONN" "$BENCH_DATA/DBase/sorbek.ADD" "$BENCH_DATA/sorbek.key" "$BENCH_DATA/tj-ru.tsv" "$CLIENTS" "$SECS"
"$B" load file "$BENCH_DATA/DBase/sorbek.ADD" "$BENCH_DATA/sorbek.key" "$BENCH_DATA/tj-ru.tsv" "$CLIENTS" "$SECS"
