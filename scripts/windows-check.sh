#!/usr/bin/env bash
# Checks the Windows build under Wine, against the Linux build of the same sources, from the
# installer's install to its uninstall:
#   1. the test suites that need no server of their own, each run whole under Wine;
#   2. the installer: an earlier version installed first, then this one silently over it
#      (msiexec /i FILE.msi /qn): one Velthorn in the list of installed programs, with its
#      publisher and version, every file of the folder under Program Files, a Start-menu
#      shortcut per brand, and nothing written anywhere else;
#   3. the INSTALLED velthorn-demo.exe writes the demo and velthorn.exe runs the headless update
#      run on it: the product and price-list databases equal, table by table, what the Linux
#      programs give from the same demo, with the same exit status, end message, report and
#      summary; the same for another brand's program (velthorn-isuzu.exe) on a demo of its brand;
#   4. the server path: velthorn.exe reaches a PostgreSQL server of the check's own through
#      Windows ODBC calls (Wine hands them to the host's unixODBC, where psqlODBC is registered
#      as "SQL Server"), and the server database equals the one the Linux run gives;
#   5. the installed window opens on a virtual display (build-windows/window.png), then a preview
#      from its key (Ctrl+Shift+P) grows it and fills the grid (build-windows/window-report.png);
#   6. the uninstall (msiexec /x FILE.msi /qn) leaves no program folder, no shortcut, no entry in
#      the list of installed programs, and the machine's files as they were before the install.
#
#   scripts/windows-check.sh             # builds what is missing first (scripts/windows-build.sh)
#   VELTHORN_WINDOWS_SUITES=0 scripts/windows-check.sh   # skip step 1
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

velthorn_install wine64 xvfb xauth x11-apps xdotool netpbm sqlite3 postgresql odbc-postgresql \
    unixodbc fonts-thai-tlwg wixl
velthorn_install "${VELTHORN_RUN_PACKAGES[@]}"
version="$(sed -nE 's/^project\(Velthorn VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)"
msi="$PWD/build-windows/Velthorn-$version-windows-x64.msi"
[ -f "$msi" ] || scripts/windows-build.sh
[ -x build/bin/velthorn ] && [ -x build/bin/velthorn-isuzu ] || velthorn_build -DVELTHORN_TESTS=OFF

qt="$(scripts/windows-qt.sh | tail -n 1)"
# The programs run from where the installer put them; the gathered folder is what it installs.
folder="$PWD/build-windows/Velthorn"
winbin="$folder"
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
# No menu entries of the host for the installer's shortcuts (winemenubuilder): nothing is
# written outside the prefix.
export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
installed="$WINEPREFIX/drive_c/Program Files/Velthorn"
# The Start-menu folder of the shortcuts: Windows puts a per-machine install's in the common Start
# menu; Wine 8 in the installing user's.
menus_left() {
    local programs
    for programs in "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" \
        "$WINEPREFIX"/drive_c/users/*/"AppData/Roaming/Microsoft/Windows/Start Menu/Programs"; do
        [ -e "$programs/Velthorn" ] && echo "$programs/Velthorn"
    done
    return 0
}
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

# One Wine prefix, made once, and one Wine server for the whole check. A prefix that still holds
# Velthorn (a check stopped before its uninstall) is made anew: the install starts from none.
if [ -e "$installed" ] || [ -n "$(menus_left)" ]; then
    echo "windows-check: the Wine prefix still holds an installed Velthorn: making it anew" >&2
    rm -rf "$WINEPREFIX"
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "windows-check: making the Wine prefix (once)" >&2
    velthorn_logged "$VELTHORN_LOG_DIR/wine-prefix.log" "$wine" wineboot --init
fi
"$wineserver" -p 60 || true
xvfb=""
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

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

# --- 2. the installer: an earlier version, then this one over it -------------------------------
# Velthorn in the list of installed programs (Windows Installer's own entries), one line each:
# "name|version|publisher|location".
installed_programs() {
    "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
        tr -d '\r' | awk '
            function value(line) { sub(/^[ \t]*[A-Za-z]+[ \t]+REG_SZ[ \t]*/, "", line); return line }
            function entry() { if (name != "") print name "|" version "|" publisher "|" place }
            /^HKEY_/ { entry(); name = version = publisher = place = "" }
            $1 == "DisplayName" { name = value($0) }
            $1 == "DisplayVersion" { version = value($0) }
            $1 == "Publisher" { publisher = value($0) }
            $1 == "InstallLocation" { place = value($0) }
            END { entry() }' | grep '^Velthorn|' || true
}
# Every folder and file of the Windows drive but the temporary ones, one path a line.
drive_files() {
    (cd "$WINEPREFIX/drive_c" && find . -path '*/[Tt]emp' -prune -o -print | LC_ALL=C sort)
}
# msiexec on an installer of the host, named as Windows names it.
msiexec() {
    local action=$1 file=$2
    "$wine" msiexec "$action" "$("$wine" winepath -w "$file" 2>/dev/null | tr -d '\r')" /qn \
        >/dev/null 2>&1
}
publisher="$(sed -n 's/^VELTHORN_PUBLISHER:STRING=//p' build-windows/CMakeCache.txt)"
location='C:\Program Files\Velthorn\'
major=${version%%.*}
earlier="$((major - 1)).99.0"
[ "$major" -gt 0 ] || earlier=0.0.0
earlier_msi="$check/Velthorn-$earlier-windows-x64.msi"
drive_files >"$check/drive-before.txt"
install_ok=0
if [ "$earlier" != "$version" ] &&
    velthorn_logged "$check/earlier-msi.log" packaging/make-msi.sh build-windows "$folder" "$earlier" "$earlier_msi" &&
    msiexec /i "$earlier_msi" && [ "$(installed_programs)" = "Velthorn|$earlier|$publisher|$location" ]; then
    pass "an earlier version ($earlier) installed first"
else
    fail "the earlier version ($earlier) did not install: $(installed_programs)"
fi
if msiexec /i "$msi"; then
    pass "msiexec /i $(basename "$msi") /qn"
    install_ok=1
    winbin="$installed"
else
    fail "msiexec /i $(basename "$msi") /qn failed: the checks below run in the gathered folder"
fi
entries="$(installed_programs)"
[ "$entries" = "Velthorn|$version|$publisher|$location" ] &&
    pass "one Velthorn in the list of installed programs: version $version, publisher $publisher, in $location (the earlier one replaced)" ||
    fail "the list of installed programs holds: ${entries:-no Velthorn}"
if [ "$install_ok" = 1 ] && [ -f "$earlier_msi" ]; then
    if msiexec /i "$earlier_msi"; then
        fail "the earlier version's installer replaced this version"
    elif [ "$(installed_programs)" = "Velthorn|$version|$publisher|$location" ]; then
        pass "the earlier version's installer refuses to replace this one"
    else
        fail "the earlier version's installer failed and left: $(installed_programs)"
    fi
fi
file_sums() { (cd "$1" && find . -type f -exec sha256sum {} + | LC_ALL=C sort -k 2); }
if [ "$install_ok" = 1 ] && diff <(file_sums "$folder") <(file_sums "$installed") >"$check/installed.diff"; then
    pass "every file of the folder under Program Files\\Velthorn, byte for byte ($(find "$installed" -type f | wc -l) files, $(find "$installed" -mindepth 1 -type d | wc -l) plug-in folders)"
else
    fail "the installed files differ from the folder's ($check/installed.diff)"
fi
# A shortcut "Velthorn BRAND" for each brand, to its program under Program Files.
menu="$(menus_left | head -n 1)"
shortcuts_ok=1
[ -n "$menu" ] || menu="$check/no-start-menu-folder"
while IFS=$'\t' read -r brand program; do
    link="$menu/Velthorn $brand.lnk"
    if [ ! -f "$link" ] || ! LC_ALL=C grep -aq "Velthorn.$program" "$link"; then
        shortcuts_ok=0
        fail "no Start-menu shortcut \"Velthorn $brand\" to $program"
    fi
done <build-windows/bin/brands.tsv
if [ "$shortcuts_ok" = 1 ]; then
    [ "$(find "$menu" -type f | wc -l)" = "$(wc -l <build-windows/bin/brands.tsv)" ] &&
        pass "the Start-menu shortcuts in ${menu#"$WINEPREFIX/drive_c/"}: $(cd "$menu" && ls | sed 's/\.lnk$//' | paste -sd ',' | sed 's/,/, /g')" ||
        fail "the Start-menu folder holds more than the brands' shortcuts: $(cd "$menu" && ls | paste -sd ' ')"
fi
# What the install wrote: the program's folder, the shortcuts' folder and Windows Installer's own
# copy of the installer, nothing else.
drive_files >"$check/drive-installed.txt"
LC_ALL=C comm -13 "$check/drive-before.txt" "$check/drive-installed.txt" >"$check/drive-added.txt"
elsewhere="$(grep -v -e '^\./Program Files/Velthorn' \
    -e "^\\./${menu#"$WINEPREFIX/drive_c/"}" -e '^\./windows/Installer' "$check/drive-added.txt" || true)"
[ -z "$elsewhere" ] && pass "the install wrote nothing outside its folder and the shortcuts" ||
    fail "the install wrote elsewhere: $(head -n 5 <<<"$elsewhere" | paste -sd ' ')"

# --- 3. the headless run, Windows against Linux -------------------------------------------------
# The program of a brand, as the build lists them.
program_of() {
    awk -F '\t' -v brand="$2" '$1 == brand { print $2 }' "$1/bin/brands.tsv"
}
# One brand's demo and run on one side; the default brand's in check/linux and check/windows.
run_pair() {
    local side=$1 brand=$2
    shift 2
    local name=$side
    [ "$brand" = DAIHATSU ] || name="$side-$brand"
    local dir="$check/$name" demo program
    mkdir -p "$dir"
    if [ "$side" = windows ]; then
        demo=("$wine" "$winbin/velthorn-demo.exe")
        program=("$wine" "$winbin/$(program_of build-windows "$brand")")
    else
        demo=("$linbin/velthorn-demo")
        program=("$linbin/$(program_of build "$brand")")
    fi
    (cd "$check" && "${demo[@]}" "$name/demo" --brand "$brand" >/dev/null 2>&1)
    (cd "$check" && set +e && "${program[@]}" "$@" \
        --price-list "$name/demo/PriceList_$brand.db" --data "$name/demo/Sarnovik.db" \
        --report "$name/report.xlsx" >"$dir/out" 2>"$dir/err"; echo $? >"$dir/status")
    dump_sqlite "$dir/demo/Sarnovik.db" >"$dir/product.txt"
    dump_sqlite "$dir/demo/PriceList_$brand.db" >"$dir/pricelist.txt"
    # The summary's last lines name the backup, whose name carries the time of the run, and the
    # journal, by its path (checked below).
    grep -v -e 'Sarnovik.db\.[0-9]' -e 'Sarnovik.db.velthorn-log' "$dir/out" >"$dir/out.compared" ||
        true
}
for brand in DAIHATSU ISUZU; do
    run_pair linux "$brand" --reorganise
    run_pair windows "$brand" --reorganise
    name=""
    [ "$brand" = DAIHATSU ] || name="-$brand"
    program="$(program_of build-windows "$brand")"
    for what in status out.compared product.txt pricelist.txt; do
        if cmp -s "$check/linux$name/$what" "$check/windows$name/$what"; then
            pass "headless run of the installed $program: $what equal to Linux's"
        else
            fail "headless run of the installed $program: $what differs from Linux's"
            diff "$check/linux$name/$what" "$check/windows$name/$what" | head -n 20 >&2 || true
        fi
    done
    # The run is journalled beside the product file with its rows (found by comparing the tables
    # it wrote, this build's SQLite being inside Qt), and the summary names the journal.
    if grep -q 'Sarnovik.db.velthorn-log' "$check/windows$name/out" &&
        ! grep -q 'ไม่มีรายการแถวที่เปลี่ยน' "$check/windows$name/out" &&
        [ -s "$check/windows$name/demo/Sarnovik.db.velthorn-log" ]; then
        pass "$program: the run's journal beside the product file, the summary naming it"
    else
        fail "$program: no journal beside the product file, or the summary does not name it"
    fi
    head -n 1 "$check/windows$name/out" | grep -qx 'เสร็จแล้วจ้า' &&
        pass "$program: the Thai end message (exit $(cat "$check/windows$name/status"))" ||
        fail "$program: the Thai end message: $(head -n 1 "$check/windows$name/out")"
done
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

# --- 4. the server path through Windows ODBC calls -----------------------------------------------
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

# --- 5. the installed window on a virtual display -----------------------------------------------
# The Wine server of the stages before, kept for a minute after their last program (-p 60), knows
# no display: a window opened through it would never be drawn. It ends first, so that the window
# starts one of its own on the display below.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
# A display of its own: Xvfb takes the first free number and says which (-displayfd), so that no
# other virtual display on the machine is met.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$check/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$check/display" ] && break
    sleep 0.1
done
display=":$(head -n 1 "$check/display")"
export DISPLAY=$display
# The screen into check/screen.ppm; prints how many colours it holds (a black screen, or an empty
# desktop, has one or two: the window is drawn when there are more than a handful).
screen() {
    if xwd -root -silent 2>/dev/null | xwdtopnm 2>/dev/null >"$check/screen.ppm"; then
        ppmhist -noheader "$check/screen.ppm" 2>/dev/null | wc -l
    else
        echo 0
    fi
}
# A demo of its own, which the preview below leaves as it was.
(cd "$check" && "$wine" "$winbin/velthorn-demo.exe" window/demo >/dev/null 2>&1)
window_files() { sha256sum "$check"/window/demo/*.db; }
window_files >"$check/window-files.before"
(cd "$check" && exec "$wine" "$winbin/velthorn.exe" --window \
    --price-list window/demo/PriceList_DAIHATSU.db --data window/demo/Sarnovik.db \
    >"$check/window.log" 2>&1) &
# Ended with the Wine server below, without a word from this shell.
disown $!
sleep 12
colours=0
for _ in $(seq 30); do
    colours=$(screen)
    [ "$colours" -gt 20 ] && break
    sleep 2
done
if [ "$colours" -gt 20 ] && pnmtopng <"$check/screen.ppm" >build-windows/window.png 2>/dev/null; then
    pass "the installed window under Wine: build-windows/window.png ($colours colours)"
else
    fail "no window on the screen under Wine (a screenshot of $colours colours)"
    tail -n 5 "$check/window.log" >&2 || true
fi
# The preview from its key: the button's run, undone at its end. The window grows, the grid lists
# the prices that still differ, and the end message shows over it.
form="$(xdotool search --name '^Velthorn DAIHATSU$' 2>/dev/null | head -n 1 || true)"
window_height() { xdotool getwindowgeometry "$1" 2>/dev/null | sed -n 's/.*Geometry: [0-9]*x//p'; }
box=""
if [ -n "$form" ]; then
    before=$(window_height "$form")
    xdotool windowfocus --sync "$form" 2>/dev/null || true
    xdotool key --clearmodifiers ctrl+shift+p
    for _ in $(seq 60); do
        box="$(xdotool search --name '^Velthorn$' 2>/dev/null | head -n 1 || true)"
        [ -n "$box" ] && break
        sleep 2
    done
    # Time for the grid and the message to be drawn.
    sleep 4
    after=$(window_height "$form")
fi
# The screen, and the message box put where it stands: a capture of the screen leaves it black
# (its window has a visual of its own), a capture of the window itself does not.
screen_with_box() {
    [ "$(screen)" -gt 20 ] || return 1
    local x y
    read -r x y < <(xdotool getwindowgeometry "$box" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
    xwd -id "$box" -silent 2>/dev/null | xwdtopnm 2>/dev/null >"$check/box.ppm" &&
        pnmpaste "$check/box.ppm" "$x" "$y" "$check/screen.ppm" >"$check/screen-box.ppm" 2>/dev/null &&
        pnmtopng <"$check/screen-box.ppm" >build-windows/window-report.png 2>/dev/null
}
if [ -n "$box" ] && screen_with_box; then
    pass "the preview from Ctrl+Shift+P: the window grew from $before to $after pixels, build-windows/window-report.png"
    [ "${after:-0}" -gt "${before:-0}" ] || fail "the window did not grow after the preview ($before, $after)"
else
    fail "the preview from Ctrl+Shift+P ended in no message under Wine"
fi
window_files | cmp -s - "$check/window-files.before" &&
    pass "the preview left the product database and the price list as they were" ||
    fail "the preview changed the demo's files"
"$wineserver" -k 2>/dev/null || true
kill "$xvfb" 2>/dev/null || true
xvfb=""
unset DISPLAY

# --- 6. the uninstall ----------------------------------------------------------------------------
if [ "$install_ok" = 1 ]; then
    msiexec /x "$msi" && pass "msiexec /x $(basename "$msi") /qn" ||
        fail "msiexec /x $(basename "$msi") /qn failed"
    [ ! -e "$installed" ] && pass "the program's folder is gone (Program Files\\Velthorn)" ||
        fail "the program's folder is still there: $(find "$installed" | head -n 5 | paste -sd ' ')"
    [ -z "$(menus_left)" ] && pass "the Start-menu shortcuts and their folder are gone" ||
        fail "the Start-menu folder is still there: $(menus_left | paste -sd ' ')"
    entries="$(installed_programs)"
    [ -z "$entries" ] && pass "no Velthorn left in the list of installed programs" ||
        fail "the list of installed programs still holds: $entries"
    drive_files >"$check/drive-uninstalled.txt"
    # Windows Installer's own folder stays (every Windows has it), empty.
    left="$(LC_ALL=C comm -12 "$check/drive-added.txt" "$check/drive-uninstalled.txt" |
        grep -vx '\./windows/Installer' || true)"
    [ -z "$left" ] && pass "nothing the install wrote is left on the drive" ||
        fail "the uninstall left: $(head -n 5 <<<"$left" | paste -sd ' ')"
fi

if [ "$failures" -gt 0 ]; then
    echo "windows-check: $failures check(s) failed" >&2
    exit 1
fi
echo "windows-check: the Windows build runs under Wine as the Linux build does" >&2
