#!/usr/bin/env bash
# A full-size supplier's workbook prepared into a price list: a ROWS-row .xlsx (default 400,000)
# written once by openpyxl in write-only mode and kept in bench/out/ for the next run, then
#   velthorn --prepare WORKBOOK --out LIST.db
# under /usr/bin/time -v. The last line is read by other programs:
#   prepare ROWS rows from xlsx: S s, peak M MB
#   bench/prepare.sh [ROWS]
set -euo pipefail
rows=${1:-400000}
cd "$(dirname "$0")/.."
source scripts/setup.sh
velthorn_install "${VELTHORN_RUN_PACKAGES[@]}" time python3-openpyxl >&2
velthorn_build -DVELTHORN_TESTS=OFF >&2

out=bench/out/prepare
mkdir -p "$out"
workbook=$out/supplier-$rows.xlsx
if [ ! -f "$workbook" ]; then
    echo "writing a workbook of $rows rows with openpyxl (kept for later runs)" >&2
    # Debian's python3, whose package openpyxl is.
    /usr/bin/python3 bench/make_workbook.py "$rows" "$workbook.part"
    mv "$workbook.part" "$workbook"
fi
list=$out/PriceList-$rows.db
rm -f "$list"
echo "preparing $workbook ($(du -h "$workbook" | cut -f1))" >&2
/usr/bin/time -v -o "$out/time.txt" ./build/bin/velthorn --prepare "$workbook" --out "$list" \
    --rejects "$out/rejects-$rows.csv" >"$out/prepare.out"
cat "$out/prepare.out" >&2
seconds=$(python3 -c "
import re, sys
text = open(sys.argv[1]).read()
parts = re.search(r'Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)', text).group(1)
total = 0.0
for part in parts.split(':'):
    total = total * 60 + float(part)
print(f'{total:.1f}')" "$out/time.txt")
peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/time.txt")
echo "prepare $rows rows from xlsx: $seconds s, peak $((peak_kb / 1024)) MB"
