#!/usr/bin/env bash
# What a hostile supplier's files cost velthorn --prepare, and how soon a stop request is heard:
#   - each file of bench/make_bombs.py (a ZIP bomb of blanks, a cell of 256 MB, a shared string
#     or styles of 256 MB, 4 GB of empty elements, CSV records of 10 to 40 MB, a quote never
#     closed in 29 MB), prepared under /usr/bin/time: how long until it is refused, at what peak;
#   - a 2,000,000-row CSV list given a terminate request 3 s into its preparation: how long the
#     program takes to end after it, and what it leaves;
#   - a valid record of 32 cells of 32,767 characters (a million characters: the longest a
#     record may be), to show that a long record costs time in proportion to its length.
# The files are made once and kept in bench/out/spreadsheets/.
#   bench/spreadsheets.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
velthorn_install "${VELTHORN_RUN_PACKAGES[@]}" time >&2
velthorn_build -DVELTHORN_TESTS=OFF >&2

out=bench/out/spreadsheets
mkdir -p "$out"
if [ ! -f "$out/.made" ]; then
    echo "making the files (kept for later runs)" >&2
    /usr/bin/python3 bench/make_bombs.py "$out"
    /usr/bin/python3 - "$out" <<'PY'
import sys
out = sys.argv[1]
with open(f"{out}/list-2M-rows.csv", "w") as f:
    f.write("PartNO,TName,Price\n")
    for i in range(2000000):
        f.write(f"P-{1000000 + (i * 7919) % 2000000},name,100\n")
with open(f"{out}/record-1M-characters.csv", "w") as f:
    f.write(",".join(["PartNO", "Price"] + [f"C{i}" for i in range(30)]) + "\n")
    f.write(",".join(["A-1", "10"] + ["x" * 32767] * 30) + "\n")
PY
    touch "$out/.made"
fi

for file in "$out"/*.xlsx "$out"/record-*MB.csv "$out"/open-quote-29MB.csv \
    "$out"/record-1M-characters.csv; do
    rm -f "$out/LIST.db"
    set +e
    /usr/bin/time -f '%e %M' -o "$out/time.txt" ./build/bin/velthorn --prepare "$file" \
        --out "$out/LIST.db" >/dev/null 2>"$out/err.txt"
    status=$?
    set -e
    read -r seconds peak < <(tail -n 1 "$out/time.txt")
    said=$(head -n 1 "$out/err.txt" | cut -c1-120 || true)
    printf '%-26s %6s s %5s MB  exit %s  %s\n' "$(basename "$file")" "$seconds" \
        "$((peak / 1024))" "$status" "${said#velthorn: }"
done

rm -f "$out/LIST.db"
start=$(date +%s.%N)
./build/bin/velthorn --prepare "$out/list-2M-rows.csv" --out "$out/LIST.db" >/dev/null \
    2>"$out/err.txt" &
pid=$!
sleep 3
sent=$(date +%s.%N)
kill -TERM "$pid"
set +e
wait "$pid"
status=$?
set -e
ended=$(date +%s.%N)
left=$(ls "$out" | grep -c 'LIST.db' || true)
echo "terminate request 3 s into 2,000,000 rows: ended $(python3 -c "print(f'{$ended - $sent:.2f}')") s" \
    "after it, exit $status, files left under the output's name: $left"
