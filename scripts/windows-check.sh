#!/usr/bin/env bash
# Checks the Windows build under Wine, against the Linux build of the same sources:
#   1. the test suites that need no server of their own, each run whole under Wine;
#   2. velthorn-demo.exe writes the demo and velthorn.exe runs the headless update run on it: the
#      product and price-list databases equal, table by table, what the Linux programs give from
#      the same demo, with the same exit status, end message, report and summary;
#   3. the server path: velthorn.exe reaches a PostgreSQL server of the check's own through
#      Windows ODBC calls (Wine hands them to the host's unixODBC, where psqlODBC is registered
#      as "SQL Server"), and the server database equals the one the Linux run gives;
#   4. the window opens on a virtual display and a screenshot is kept (build-windows/window.png).
#
#   scripts/windows-check.sh             # builds what is missing first (scripts/windows-build.sh)
#   VELTHORN_WINDOWS_SUITES=0 scripts/windows-check.sh   # skip step 1
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

velthorn_install wine64 xvfb xauth x11-apps netpbm sqlite3 postgresql odbc-postgresql unixodbc \
    fonts-thai-tlwg
velthorn_install "${VELTHORN_RUN_PACKAGES[@]}"
[ -x build-windows/bin/velthorn.exe ] || scripts/windows-build.sh
[ -x build/bin/velthorn ] || velthorn_build -DVELTHORN_TESTS=OFF

qt="$(scripts/windows-qt.sh | tail -n 1)"
winbin="$PWD/build-windows/Velthorn"
linbin="$PWD/build/bin"
wine=/usr/lib/wine/wine64
# Debian's wine64 keeps its server as wineserver64 (wineserver comes with the wine package).
wineserver=$(command -v wineserver || true)
for candidate in /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver; do
    [ -n "$wineserver" ] && break
    [ -x "$candidate" ] && wineserver=$candidate
done
[ -n "$wineserver" ] || { echo "windows-check: no wineserver in the wine64 package" >&2; exit 1; }
check="$PWD/build-windows/check"
rm -rf "$check"
mkdir -p "$check"
export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The test programs find the Qt DLLs and zlib where they were built; the gathered folder has
# its own copies.
export WINEPATH="$qt/bin;/usr/x86_64-w64-mingw32/lib"
failures=0
fail() {
    echo "windows-check: FAILED: $*" >&2
    failures=$((failures + 1))
}
pass() {
    echo "windows-check: ok: $*" >&2
}

# One Wine prefix, made once, and one Wine server for the whole check.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "windows-check: making the Wine prefix (once)" >&2
    velthorn_logged "$VELTHORN_LOG_DIR/wine-prefix.log" "$wine" wineboot --init
fi
"$wineserver" -p 60 || true
trap '"$wineserver" -k 2>/dev/null || true' EXIT

# Every table of a SQLite file, its rows sorted, one file per database.
dump_sqlite() {
    local db=$1 table
    for table in $(sqlite3 "$db" "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"); do
        echo "== $table"
        sqlite3 -list "$db" "SELECT * FROM \"$table\"" | LC_ALL=C sort
    done
}

# --- 1. the test suites -----------------------------------------------------------------------
# Each suite runs whole in one Windows process, two at a time. VELTHORN_WINDOWS_QUICK=1 (set by
# ./test.sh) leaves out the kill-and-rerun stages, which take four minutes under Wine.
run_suite() {
    local name=$1 log="$check/$1.log" filter=()
    [ "${VELTHORN_WINDOWS_QUICK:-0}" = 1 ] && filter=(--gtest_filter=-Stages/KillAndRerun.*)
    if (cd build-windows && "$wine" "bin/$name.exe" --gtest_brief=1 "${filter[@]}" >"$log" 2>&1); then
        echo "ok $name $(grep -oE '[0-9]+ tests? from [0-9]+ test suites? ran' "$log" | head -n 1)"
    else
        echo "FAILED $name"
    fi
}
if [ "${VELTHORN_WINDOWS_SUITES:-1}" != 0 ] && [ -d build-windows/tests ]; then
    running=0
    for suite in build-windows/bin/*_test.exe; do
        run_suite "$(basename "$suite" .exe)" >"$check/$(basename "$suite" .exe).result" &
        running=$((running + 1))
        if [ "$running" -ge 2 ]; then
            wait -n
            running=$((running - 1))
        fi
    done
    wait
    for result in "$check"/*.result; do
        read -r verdict name rest <"$result"
        if [ "$verdict" = ok ]; then
            pass "$name under Wine ($rest)"
        else
            fail "$name under Wine (log: $check/$name.log)"
            grep -E '^\[  FAILED  \]|Failure' "$check/$name.log" | head -n 20 >&2 || true
        fi
    done
fi

# --- 2. the headless run, Windows against Linux -------------------------------------------------
run_pair() {
    local side=$1
    shift
    local dir="$check/$side"
    mkdir -p "$dir"
    if [ "$side" = windows ]; then
        (cd "$check" && "$wine" "$winbin/velthorn-demo.exe" "$side/demo" >/dev/null 2>&1)
        (cd "$check" && set +e && "$wine" "$winbin/velthorn.exe" "$@" \
            --price-list "$side/demo/PriceList_DAIHATSU.db" --data "$side/demo/Sarnovik.db" \
            --report "$side/report.xlsx" >"$dir/out" 2>"$dir/err"; echo $? >"$dir/status")
    else
        (cd "$check" && "$linbin"/velthorn-demo "$side/demo" >/dev/null 2>&1)
        (cd "$check" && set +e && "$linbin"/velthorn "$@" \
            --price-list "$side/demo/PriceList_DAIHATSU.db" --data "$side/demo/Sarnovik.db" \
            --report "$side/report.xlsx" >"$dir/out" 2>"$dir/err"; echo $? >"$dir/status")
    fi
    dump_sqlite "$dir/demo/Sarnovik.db" >"$dir/product.txt"
    dump_sqlite "$dir/demo/PriceList_DAIHATSU.db" >"$dir/pricelist.txt"
    # The summary's last line names the backup, whose name carries the time of the run.
    grep -v 'Sarnovik.db\.[0-9]' "$dir/out" >"$dir/out.compared" || true
}
run_pair linux --reorganise
run_pair windows --reorganise
for what in status out.compared product.txt pricelist.txt; do
    if cmp -s "$check/linux/$what" "$check/windows/$what"; then
        pass "headless run: $what equal to Linux's"
    else
        fail "headless run: $what differs from Linux's"
        diff "$check/linux/$what" "$check/windows/$what" | head -n 20 >&2 || true
    fi
done
head -n 1 "$check/windows/out" | grep -qx 'เสร็จแล้วจ้า' && pass "the Thai end message" ||
    fail "the Thai end message: $(head -n 1 "$check/windows/out")"
# The report workbook the Windows build writes (through its own libxlsxwriter) opens in a real
# spreadsheet program, with the same cells as the Linux build's.
if command -v soffice >/dev/null; then
    for side in linux windows; do
        soffice -env:UserInstallation="file://$check/lo-profile" --headless --convert-to \
            'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,false,false,false' \
            --outdir "$check/$side" "$check/$side/report.xlsx" >/dev/null 2>&1 || true
    done
    if [ -s "$check/windows/report.csv" ] &&
        cmp -s "$check/linux/report.csv" "$check/windows/report.csv"; then
        pass "the report workbook opens in LibreOffice with the Linux build's cells"
    else
        fail "the report workbook of the Windows build does not open in LibreOffice as Linux's does"
    fi
else
    fail "LibreOffice (soffice) is missing: the report workbook was not checked"
fi
# A stopped run ends the same way on both: a price list that is not there.
for side in linux windows; do
    if [ "$side" = windows ]; then program=("$wine" "$winbin/velthorn.exe"); else program=("$linbin/velthorn"); fi
    (cd "$check" && set +e && "${program[@]}" --price-list no-such.db --data "$side/demo/Sarnovik.db" \
        >"$check/$side/stopped.out" 2>/dev/null; echo $? >>"$check/$side/stopped.out")
done
cmp -s "$check/linux/stopped.out" "$check/windows/stopped.out" &&
    pass "a stopped run: the same message and exit status" ||
    fail "a stopped run differs: $(tr '\n' ' ' <"$check/windows/stopped.out")"

# --- 3. the server path through Windows ODBC calls -----------------------------------------------
server_check() {
    local bin
    bin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)"
    local dir
    dir="$(mktemp -d /tmp/velthorn-pg-XXXXXX)"
    chmod 777 "$dir"
    local password='Pg;s}3cret' as=()
    [ "$(id -u)" -eq 0 ] && as=(runuser -u postgres --)
    printf '%s\n' "$password" >"$dir/password"
    chmod 666 "$dir/password"
    "${as[@]}" "$bin/initdb" -D "$dir/data" -U velthorn --auth=scram-sha-256 \
        --pwfile="$dir/password" -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 || return 1
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off" start >/dev/null || return 1
    local status=0
    {
        for database in stock_linux stock_windows; do
            PGPASSWORD="$password" "$bin/createdb" -h "$dir" -U velthorn "$database"
        done
        mkdir -p "$dir/odbc"
        printf '[SQL Server]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n' >"$dir/odbc/odbcinst.ini"
        export ODBCSYSINI="$dir/odbc"
        local string="driver={SQL Server};server=$dir;uid=velthorn;pwd={Pg;s}}3cret};database="
        mkdir -p "$check/server-linux" "$check/server-windows"
        (cd "$check" && "$linbin"/velthorn-demo server-linux --parts 300 \
            --odbc "${string}stock_linux;" >/dev/null)
        (cd "$check" && "$wine" "$winbin/velthorn-demo.exe" server-windows --parts 300 \
            --odbc "${string}stock_windows;" >/dev/null 2>&1)
        export VELTHORN_PASSWORD="$password"
        (cd "$check" && set +e && "$linbin"/velthorn --price-list server-linux/PriceList_DAIHATSU.db \
            --server "$dir" --database stock_linux --login velthorn --reorganise \
            >server-linux/out 2>server-linux/err; echo $? >server-linux/status)
        (cd "$check" && set +e && "$wine" "$winbin/velthorn.exe" \
            --price-list server-windows/PriceList_DAIHATSU.db --server "$dir" \
            --database stock_windows --login velthorn --reorganise \
            >server-windows/out 2>server-windows/err; echo $? >server-windows/status)
        for side in linux windows; do
            PGPASSWORD="$password" "$bin/psql" -h "$dir" -U velthorn -d "stock_$side" -At -c \
                "SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY 1" |
                while read -r table; do
                    echo "== $table"
                    PGPASSWORD="$password" "$bin/psql" -h "$dir" -U velthorn -d "stock_$side" -At \
                        -c "SELECT * FROM \"$table\"" | LC_ALL=C sort
                done >"$check/server-$side/content.txt"
        done
    } || status=1
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    return $status
}
if server_check; then
    if [ "$(cat "$check/server-windows/status")" = 0 ] &&
        head -n 1 "$check/server-windows/out" | grep -qx 'เสร็จแล้วจ้า'; then
        pass "server path: velthorn.exe ran through ODBC to the end"
    else
        fail "server path: velthorn.exe did not finish: $(tail -n 3 "$check/server-windows/err")"
    fi
    cmp -s "$check/server-linux/content.txt" "$check/server-windows/content.txt" &&
        pass "server path: the server database equals the Linux run's" ||
        fail "server path: the server database differs from the Linux run's"
else
    fail "server path: the PostgreSQL server of the check could not be started"
fi

# --- 4. the window on a virtual display ----------------------------------------------------------
display=:77
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 2
(cd "$check" && DISPLAY=$display "$wine" "$winbin/velthorn.exe" --window \
    --price-list windows/demo/PriceList_DAIHATSU.db --data windows/demo/Sarnovik.db \
    >/dev/null 2>&1 &)
sleep 12
# The window is drawn when the screen holds more than a handful of colours (a black screen, or
# an empty desktop, has one or two).
colours=0
for _ in $(seq 30); do
    if DISPLAY=$display xwd -root -silent 2>/dev/null | xwdtopnm 2>/dev/null >"$check/screen.ppm"; then
        colours=$(ppmhist -noheader "$check/screen.ppm" 2>/dev/null | wc -l)
        [ "$colours" -gt 20 ] && break
    fi
    sleep 2
done
if [ "$colours" -gt 20 ] && pnmtopng <"$check/screen.ppm" >build-windows/window.png 2>/dev/null; then
    pass "the window under Wine: build-windows/window.png ($colours colours)"
else
    fail "no window on the screen under Wine (a screenshot of $colours colours)"
fi
"$wineserver" -k 2>/dev/null || true
kill "$xvfb" 2>/dev/null || true

if [ "$failures" -gt 0 ]; then
    echo "windows-check: $failures check(s) failed" >&2
    exit 1
fi
echo "windows-check: the Windows build runs under Wine as the Linux build does" >&2
