"""A supplier's workbook of ROWS rows for bench/prepare.sh, written by openpyxl in write-only mode
(as a large workbook is made without holding it in memory).

  make_workbook.py ROWS OUT.xlsx

Thai headings, part numbers in no particular order (a fifth of them typed as numbers), some
replacement and alternate numbers, Thai and English names, amounts with decimals.
"""
import random
import sys

import openpyxl

ENGLISH = ["BRAKE PAD FR", "OIL FILTER", "SHOCK ABSORBER FR", "HEAD LAMP RH", "TIMING BELT",
           "RADIATOR", "WIPER BLADE", "CLUTCH DISC", "WATER PUMP", "SPARK PLUG"]
THAI = ["ผ้าเบรคหน้า", "ไส้กรองน้ำมันเครื่อง", "โช๊คอัพหน้า", "ไฟหน้าขวา", "สายพานไทม์มิ่ง",
        "หม้อน้ำ", "ใบปัดน้ำฝน", "แผ่นคลัทช์", "ปั๊มน้ำ", "หัวเทียน"]
MODELS = ["MIRA", "TERIOS", "ROCKY", "HIJET", "MIRA, HIJET", ""]


def main():
    rows, path = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(1)
    numbers = list(range(rows))
    rng.shuffle(numbers)
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet("ราคา")
    sheet.append(["ประเภท", "รหัสสินค้า", "เบอร์แทน", "เบอร์เทียบ", "Description", "ชื่อสินค้า",
                  "รุ่น", "นำเข้า", "ราคา", "ราคาขาย"])
    for n in numbers:
        part = 100000 + n if n % 5 == 0 else f"{10000 + n // 1000:05d}-{n % 1000:03d}"
        replacement = f"R{n:06d}" if n % 10 == 1 else None
        alternate = f"A{n:06d}" if n % 10 == 2 else None
        price = round(50 + rng.random() * 20000, 2)
        sheet.append(["A" if n % 3 else "", part, replacement, alternate, ENGLISH[n % 10],
                      THAI[n % 10], MODELS[n % 6], "Y" if n % 4 == 0 else "N", price,
                      round(price * 0.9, 2)])
    book.save(path)


if __name__ == "__main__":
    main()
