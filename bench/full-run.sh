#!/usr/bin/env bash
# The full-size update run: a 400,000-row price list (chunks 1 to 19 of 20,000 rows, chunk 20 the
# rest) against a product database of 400,000 parts, written by velthorn-demo.
#   bench/full-run.sh [VERSION]        (default "P.64 (Bar)")
# Runs the bulk engine, the row-by-row path and the floor (bench/floor.py: the same database work
# as one SQL script, run by the sqlite3 shell) on copies of the same start, in the same sitting,
# and checks that all three end in the same tables. Each engine runs once more without its journal
# (VELTHORN_BENCH_WITHOUT_JOURNAL), to measure what the journal costs in CPU time. Prints the time of each stage of both runs,
# the statements the bulk engine sends (counted in a traced run of its own) and its peak memory.
# CPU is user + system time: on a machine shared with others it moves far less than the wall
# clock. The last line is read by other programs:
#   full run S s CPU (W s wall); floor F s CPU; ratio R; row-by-row B s CPU; peak M MB
# where R = S / F. PARTS and ROWS make a smaller case (PARTS=20000 ROWS=20000 runs in a minute);
# VELTHORN_BIN names a folder of built programs to use instead of building into build/.
set -euo pipefail
version=${1:-P.64 (Bar)}
parts=${PARTS:-400000}
rows=${ROWS:-400000}
cd "$(dirname "$0")/.."
source scripts/setup.sh
velthorn_install "${VELTHORN_RUN_PACKAGES[@]}" time sqlite3 python3 >&2
if [ -n "${VELTHORN_BIN:-}" ]; then
    bin=$VELTHORN_BIN
else
    velthorn_build -DVELTHORN_TESTS=OFF >&2
    bin=./build/bin
fi

slug=$(echo "$version" | tr -c 'A-Za-z0-9' '_')
out=bench/out/$slug
rm -rf "$out"
mkdir -p "$out"
echo "writing the demo databases ($parts parts, $rows list rows, version \"$version\")" >&2
"$bin/velthorn-demo" "$out" --version "$version" --parts "$parts" --rows "$rows" >&2
cp "$out/Sarnovik.db" "$out/start.db"
cp "$out/PriceList_DAIHATSU.db" "$out/start-list.db"
list_rows=$(sqlite3 "$out/start-list.db" \
    "SELECT $(sqlite3 "$out/start-list.db" "SELECT group_concat('(SELECT count(*) FROM PriceList_' || Count || ')', ' + ') FROM PriceList_Count")")

# Fresh copies of the start for one timed run; they reach the disk first, so that the run is
# timed and not their write-back.
fresh_copies() {
    cp "$out/start.db" "$out/$1.db"
    cp "$out/start-list.db" "$out/$1-list.db"
    sync
}

# From a /usr/bin/time -v report: CPU (user + system), wall clock seconds and peak memory in MB,
# into $out/cpu-NAME, seconds-NAME and peak-NAME.
read_times() {
    python3 - "$out" "$1" <<'EOF'
import re, sys
out, name = sys.argv[1], sys.argv[2]
text = open(f"{out}/time-{name}.txt").read()
def field(label):
    return re.search(re.escape(label) + r": (\S+)", text).group(1)
wall = 0.0
for part in field("Elapsed (wall clock) time (h:mm:ss or m:ss)").split(":"):
    wall = wall * 60 + float(part)
cpu = float(field("User time (seconds)")) + float(field("System time (seconds)"))
for kind, value in (("cpu", f"{cpu:.2f}"), ("seconds", f"{wall:.2f}"),
                    ("peak", str(int(field("Maximum resident set size (kbytes)")) // 1024))):
    with open(f"{out}/{kind}-{name}", "w") as file:
        file.write(value + "\n")
EOF
}

# One engine's timed run: its stage times, CPU, wall time and peak memory.
timed_run() {
    local name=$1
    shift
    fresh_copies "$name"
    /usr/bin/time -v -o "$out/time-$name.txt" "$bin/velthorn" --price-list "$out/$name-list.db" \
        --data "$out/$name.db" "$@" 2>&1 >"$out/run-$name.out" | python3 bench/stages.py \
        >"$out/stages-$name.txt"
    read_times "$name"
}

echo "timed run, bulk engine" >&2
timed_run bulk
echo "timed run, row by row" >&2
timed_run rows --row-by-row
echo "timed runs without the journal, to measure its cost" >&2
VELTHORN_BENCH_WITHOUT_JOURNAL=1 timed_run bulk-bare
VELTHORN_BENCH_WITHOUT_JOURNAL=1 timed_run rows-bare --row-by-row
# The floor: the script is written for the copies beforehand (what it reads there is what the run
# reads before its merge: the version, the brand, the chunk numbers), then run and timed.
echo "timed floor, sqlite3 running bench/floor.py's script" >&2
fresh_copies floor
python3 bench/floor.py --data "$out/floor.db" --list "$out/floor-list.db" --version "$version" \
    --out "$out/floor.sql"
/usr/bin/time -v -o "$out/time-floor.txt" sqlite3 -bail "$out/floor.db" <"$out/floor.sql" \
    >"$out/floor.out"
read_times floor

# The report: the lines after the end message and the table's heading, up to the summary.
report_lines=$(awk 'NR == 1 { next } /^$/ { exit } { n++ } END { print (n > 0 ? n - 1 : 0) }' "$out/run-bulk.out")
floor_report_lines=$(grep -c '^report|' "$out/floor.out" || true)
# The same tables, row for row and value for value, in the three product databases and the three
# price lists (the row-by-row path is the oracle).
echo "comparing the databases table by table" >&2
same_tables=yes
python3 bench/same_tables.py "$out/rows.db" "$out/bulk.db" "$out/floor.db" >"$out/same-product.txt" ||
    same_tables=no
python3 bench/same_tables.py "$out/rows-list.db" "$out/bulk-list.db" "$out/floor-list.db" \
    >"$out/same-list.txt" || same_tables=no
[ "$report_lines" = "$floor_report_lines" ] || same_tables=no

echo "traced run of the bulk engine, to count its statements" >&2
fresh_copies trace
"$bin/velthorn" --price-list "$out/trace-list.db" --data "$out/trace.db" --trace "$out/trace.sql" \
    >/dev/null 2>&1
statements=$(grep -c '^/\* cn' "$out/trace.sql")
rm -f "$out/trace.sql" "$out"/trace*.db* "$out"/bulk*.db* "$out"/rows*.db* "$out"/floor*.db*

full=$(cat "$out/cpu-bulk")
full_wall=$(cat "$out/seconds-bulk")
rowwise=$(cat "$out/cpu-rows")
floor=$(cat "$out/cpu-floor")
peak=$(cat "$out/peak-bulk")
ratio=$(python3 -c "print(f'{$full / $floor:.2f}')")
speedup=$(python3 -c "print(f'{$(cat "$out/seconds-rows") / $full_wall:.1f}')")
per_row=$(python3 -c "print(f'{$statements / $list_rows:.4f}')")
rate=$(python3 -c "print(f'{$list_rows / $full_wall:.0f}')")
# The same end message, report and summary, but for the backup's and the journal's names.
differs='^(สำรองข้อมูล|บันทึกการเปลี่ยนแปลง)'
same=$(cmp -s <(grep -Ev "$differs" "$out/run-bulk.out") <(grep -Ev "$differs" "$out/run-rows.out") &&
    echo "the same" || echo "DIFFERENT")

echo
echo "version \"$version\": $parts parts, $list_rows list rows"
echo "stage times (s), bulk engine:"
sed 's/^/  /' "$out/stages-bulk.txt"
echo "stage times (s), row by row:"
sed 's/^/  /' "$out/stages-rows.txt"
echo "list rows per second, bulk engine: $rate; peak memory row by row: $(cat "$out/peak-rows") MB"
echo "end message: $(head -1 "$out/run-bulk.out"); report lines: $report_lines; both engines' output $same"
echo "bulk engine: statements $statements ($per_row per list row); wall $full_wall s against row by row $(cat "$out/seconds-rows") s: speed-up $speedup"
echo "floor: $floor s CPU ($(cat "$out/seconds-floor") s wall), peak $(cat "$out/peak-floor") MB; report lines: $floor_report_lines"
if [ "$same_tables" != yes ]; then
    echo "tables: DIFFERENT: the floor's and both runs' databases do not all hold the same tables"
    cat "$out/same-product.txt" "$out/same-list.txt"
    [ "$report_lines" = "$floor_report_lines" ] ||
        echo "report lines: the run's $report_lines, the floor's $floor_report_lines"
    exit 1
fi
echo "tables: the floor's and both runs' product databases and price lists are the same, table by table"
journal_cost() {
    python3 -c "print(f'{($1 - $2) / $2 * 100:.1f} %')"
}
echo "CPU time (s) with and without the journal: bulk $(cat "$out/cpu-bulk") / $(cat "$out/cpu-bulk-bare") ($(journal_cost "$(cat "$out/cpu-bulk")" "$(cat "$out/cpu-bulk-bare")")), row by row $(cat "$out/cpu-rows") / $(cat "$out/cpu-rows-bare") ($(journal_cost "$(cat "$out/cpu-rows")" "$(cat "$out/cpu-rows-bare")"))"
echo "full run $full s CPU ($full_wall s wall); floor $floor s CPU; ratio $ratio; row-by-row $rowwise s CPU; peak $peak MB"
