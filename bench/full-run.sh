#!/usr/bin/env bash
# The full-size update run: a 400,000-row price list (chunks 1 to 19 of 20,000 rows, chunk 20 the
# rest) against a product database of 400,000 parts, written by velthorn-demo.
#   bench/full-run.sh [VERSION]        (default "P.64 (Bar)")
# Runs the bulk engine and the row-by-row path on copies of the same start, in the same sitting,
# each once more without its journal (to measure what the journal costs in CPU time), and prints
# the time of each stage of both, the statements the bulk engine sends (counted in a
# traced run of its own) and its peak memory. The last line is read by other programs:
#   full run S s; row-by-row R s; speed-up X; statements N (P per list row); peak M MB
set -euo pipefail
version=${1:-P.64 (Bar)}
parts=${PARTS:-400000}
rows=${ROWS:-400000}
cd "$(dirname "$0")/.."
source scripts/setup.sh
velthorn_install "${VELTHORN_RUN_PACKAGES[@]}" time sqlite3 python3 >&2
velthorn_build -DVELTHORN_TESTS=OFF >&2

slug=$(echo "$version" | tr -c 'A-Za-z0-9' '_')
out=bench/out/$slug
rm -rf "$out"
mkdir -p "$out"
echo "writing the demo databases ($parts parts, $rows list rows, version \"$version\")" >&2
./build/bin/velthorn-demo "$out" --version "$version" --parts "$parts" --rows "$rows" >&2
cp "$out/Sarnovik.db" "$out/start.db"
cp "$out/PriceList_DAIHATSU.db" "$out/start-list.db"
list_rows=$(sqlite3 "$out/start-list.db" \
    "SELECT $(sqlite3 "$out/start-list.db" "SELECT group_concat('(SELECT count(*) FROM PriceList_' || Count || ')', ' + ') FROM PriceList_Count")")

# One engine's timed run on fresh copies of the start: its stage times, wall time and peak memory.
timed_run() {
    local name=$1
    shift
    cp "$out/start.db" "$out/$name.db"
    cp "$out/start-list.db" "$out/$name-list.db"
    # The copies (and the demo before them) reach the disk first: the run is timed, not their
    # write-back.
    sync
    /usr/bin/time -v -o "$out/time-$name.txt" ./build/bin/velthorn --price-list "$out/$name-list.db" \
        --data "$out/$name.db" "$@" 2>&1 >"$out/run-$name.out" | python3 bench/stages.py \
        >"$out/stages-$name.txt"
    python3 -c "
import re,sys
t=open(sys.argv[1]).read()
m=re.search(r'Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)', t).group(1).split(':')
s=0.0
for p in m: s=s*60+float(p)
print(f'{s:.2f}')" "$out/time-$name.txt" >"$out/seconds-$name"
    echo $(($(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/time-$name.txt") / 1024)) \
        >"$out/peak-$name"
    # CPU time, user and system, of the run.
    python3 -c "
import re,sys
t=open(sys.argv[1]).read()
u=float(re.search(r'User time \(seconds\): (\S+)', t).group(1))
s=float(re.search(r'System time \(seconds\): (\S+)', t).group(1))
print(f'{u+s:.2f}')" "$out/time-$name.txt" >"$out/cpu-$name"
}

echo "timed run, bulk engine" >&2
timed_run bulk
echo "timed run, row by row" >&2
timed_run rows --row-by-row
echo "timed runs without the journal, to measure its cost" >&2
VELTHORN_BENCH_WITHOUT_JOURNAL=1 timed_run bulk-bare
VELTHORN_BENCH_WITHOUT_JOURNAL=1 timed_run rows-bare --row-by-row
full=$(cat "$out/seconds-bulk")
rowwise=$(cat "$out/seconds-rows")
peak=$(cat "$out/peak-bulk")

echo "traced run of the bulk engine, to count its statements" >&2
cp "$out/start.db" "$out/trace.db"
cp "$out/start-list.db" "$out/trace-list.db"
./build/bin/velthorn --price-list "$out/trace-list.db" --data "$out/trace.db" --trace "$out/trace.sql" \
    >/dev/null 2>&1
statements=$(grep -c '^/\* cn' "$out/trace.sql")
rm -f "$out/trace.sql" "$out"/trace*.db* "$out"/bulk*.db* "$out"/rows*.db*

speedup=$(python3 -c "print(f'{$rowwise / $full:.1f}')")
per_row=$(python3 -c "print(f'{$statements / $list_rows:.4f}')")
rate=$(python3 -c "print(f'{$list_rows / $full:.0f}')")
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
# The report: the lines after the end message and the table's heading, up to the summary.
report_lines=$(awk 'NR == 1 { next } /^$/ { exit } { n++ } END { print (n > 0 ? n - 1 : 0) }' "$out/run-bulk.out")
echo "end message: $(head -1 "$out/run-bulk.out"); report lines: $report_lines; both engines' output $same"
journal_cost() {
    python3 -c "print(f'{($1 - $2) / $2 * 100:.1f} %')"
}
echo "CPU time (s) with and without the journal: bulk $(cat "$out/cpu-bulk") / $(cat "$out/cpu-bulk-bare") ($(journal_cost "$(cat "$out/cpu-bulk")" "$(cat "$out/cpu-bulk-bare")")), row by row $(cat "$out/cpu-rows") / $(cat "$out/cpu-rows-bare") ($(journal_cost "$(cat "$out/cpu-rows")" "$(cat "$out/cpu-rows-bare")"))"
echo "full run $full s; row-by-row $rowwise s; speed-up $speedup; statements $statements ($per_row per list row); peak $peak MB"
