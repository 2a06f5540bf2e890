#!/usr/bin/env bash
# The update run against a database server across a network, both engines. A PostgreSQL server of
# its own (as the tests start one) is reached through psqlODBC registered as "SQL Server", with a
# delaying TCP proxy of our own in front of it on 127.0.0.1:5432 that holds every piece of data
# 0.25 ms in each direction: a 0.5 ms round trip, as across a shop's network.
#   bench/server-run.sh [ROWS]        (default 5,000 list rows, as many parts)
# The delay is checked first: 2,000 one-row queries are timed through the proxy and straight to
# the server's socket, and the difference per query is printed as the measured round trip.
# The last line is read by other programs:
#   server ROWS rows at 0.5 ms: bulk S s, row-by-row R s; round trips B and R per list row;
#   full size projected F s
# VELTHORN_BIN names a folder of built programs to use instead of building into build/.
set -euo pipefail
rows=${1:-5000}
delay_us=${DELAY_US:-250}
cd "$(dirname "$0")/.."
source scripts/setup.sh
velthorn_install "${VELTHORN_RUN_PACKAGES[@]}" postgresql odbc-postgresql time python3 >&2
if [ -n "${VELTHORN_BIN:-}" ]; then
    bin=$VELTHORN_BIN
else
    velthorn_build -DVELTHORN_TESTS=OFF >&2
    bin=$PWD/build/bin
fi

out=$PWD/bench/out/server
rm -rf "$out"
mkdir -p "$out"
g++ -O2 -std=c++17 -pthread bench/delay-proxy.cpp -o "$out/delay-proxy"

if (exec 3<>/dev/tcp/127.0.0.1/5432) 2>/dev/null; then
    echo "server-run: 127.0.0.1:5432 is taken; the proxy needs it (psqlODBC's default port)" >&2
    exit 1
fi

# --- the server, as the tests start it: its own folder, a Unix socket only, a password
pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
pg=$(mktemp -d /tmp/velthorn-bench-pg-XXXXXX)
chmod 777 "$pg"
user=velthorn
password='bench-Pw1'
echo "$password" >"$pg/password"
chmod 644 "$pg/password"
as_server() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
proxy_pid=
cleanup() {
    [ -n "$proxy_pid" ] && kill "$proxy_pid" 2>/dev/null || true
    as_server "$pg_bin/pg_ctl" -D "$pg/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$pg"
}
trap cleanup EXIT
as_server "$pg_bin/initdb" -D "$pg/data" -U "$user" --auth=scram-sha-256 --pwfile="$pg/password" \
    -E UTF8 --locale=C >"$out/initdb.log"
as_server "$pg_bin/pg_ctl" -D "$pg/data" -l "$pg/server.log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$pg' -c fsync=off -c synchronous_commit=off" \
    start >/dev/null
export PGPASSWORD=$password
for database in stock_bulk stock_rows; do
    "$pg_bin/createdb" -h "$pg" -U "$user" "$database"
done

# "SQL Server" is psqlODBC here, as in the tests.
mkdir -p "$out/odbc"
printf '[SQL Server]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n' >"$out/odbc/odbcinst.ini"
export ODBCSYSINI=$out/odbc

# --- the proxy, and a check of its delay
"$out/delay-proxy" 5432 "$pg/.s.PGSQL.5432" "$delay_us" "$out/round-trips" 2>"$out/proxy.log" &
proxy_pid=$!
for _ in $(seq 50); do
    (exec 3<>/dev/tcp/127.0.0.1/5432) 2>/dev/null && break
    sleep 0.1
done
for _ in $(seq 2000); do echo "SELECT 1;"; done >"$out/ping.sql"
time_psql() {
    local t0 t1
    t0=$(date +%s.%N)
    psql -X -q -h "$1" -U "$user" -d stock_bulk -f "$out/ping.sql" >/dev/null
    t1=$(date +%s.%N)
    python3 -c "print($t1 - $t0)"
}
direct=$(time_psql "$pg")
proxied=$(time_psql 127.0.0.1)
measured=$(python3 -c "print(f'{($proxied - $direct) / 2000 * 1000:.2f}')")
echo "delay check: 2,000 queries straight ${direct%.*}.x s, through the proxy ${proxied%.*}.x s:" \
    "$measured ms added per round trip (asked: $(python3 -c "print($delay_us * 2 / 1000)") ms)" >&2

# --- the demo on the server (written straight to its socket), and the list
for engine in bulk rows; do
    "$bin/velthorn-demo" "$out/$engine" --parts "$rows" --rows "$rows" \
        --odbc "driver={SQL Server};server=$pg;uid=$user;pwd=$password;database=stock_$engine;" \
        >"$out/demo-$engine.log"
done
list_rows=$(grep -o '[0-9]* list rows' "$out/demo-bulk.log" | head -1 | cut -d' ' -f1)

# --- both engines through the proxy
run() {
    local engine=$1 flag=$2
    echo 0 >"$out/round-trips"
    local t0 t1
    t0=$(date +%s.%N)
    "$bin/velthorn" --price-list "$out/$engine/PriceList_DAIHATSU.db" --server 127.0.0.1 \
        --database "stock_$engine" --login "$user" --password "$password" $flag \
        --trace "$out/trace-$engine.sql" \
        >"$out/run-$engine.out" 2>"$out/run-$engine.err" || {
        echo "server-run: the $engine run failed:" >&2
        tail -5 "$out/run-$engine.err" >&2
        exit 1
    }
    t1=$(date +%s.%N)
    sleep 0.5  # the proxy writes its count when the last connection has ended
    python3 -c "print(f'{$t1 - $t0:.2f}')" >"$out/seconds-$engine"
}
echo "bulk engine through the proxy" >&2
run bulk ""
echo "row by row through the proxy" >&2
trips_bulk=$(cat "$out/round-trips")
run rows --row-by-row
bulk_s=$(cat "$out/seconds-bulk")
rows_s=$(cat "$out/seconds-rows")
trips_rows=$(cat "$out/round-trips")
per_bulk=$(python3 -c "print(f'{$trips_bulk / $list_rows:.3f}')")
per_rows=$(python3 -c "print(f'{$trips_rows / $list_rows:.2f}')")
statements_bulk=$(grep -c '^/\* cnData' "$out/trace-bulk.sql")
statements_rows=$(grep -c '^/\* cnData' "$out/trace-rows.sql")
projected=$(python3 -c "print(f'{$bulk_s / $list_rows * 400000:.0f}')")
cmp "$out/run-bulk.out" "$out/run-rows.out" >/dev/null &&
    echo "both runs printed the same end message, report and summary" >&2 ||
    echo "the two runs printed different output: see $out/run-*.out" >&2

echo
echo "list rows: $list_rows; measured round trip added by the proxy: $measured ms"
echo "bulk: $bulk_s s, $statements_bulk statements, $trips_bulk round trips;" \
    "row by row: $rows_s s, $statements_rows statements, $trips_rows round trips"
echo "server $rows rows at 0.5 ms: bulk $bulk_s s, row-by-row $rows_s s;" \
    "round trips $per_bulk and $per_rows per list row; full size projected $projected s"
