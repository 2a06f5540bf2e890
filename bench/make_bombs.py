"""Files made to exhaust or stall a reader, for bench/spreadsheets.sh: the shapes a hostile
supplier could send (the same as tests/limits_test.cpp, at the sizes first reported).

  make_bombs.py DIR
"""
import os
import random
import sys
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
HEAD = f'<worksheet xmlns="{MAIN}"><sheetData>'
HEADING = ('<row r="1"><c r="A1" t="inlineStr"><is><t>PartNO</t></is></c>'
           '<c r="B1" t="inlineStr"><is><t>Price</t></is></c></row>')
ROW = ('<row r="2"><c r="A2" t="inlineStr"><is><t>A-1</t></is></c><c r="B2"><v>10</v></c>'
       '</row>')
TAIL = "</sheetData></worksheet>"
MB = 1 << 20


def workbook(path, sheet, strings=None, styles=None):
    """sheet, strings, styles: (head, piece, times, tail) or None for a small sound part."""
    strings = strings or (f'<sst xmlns="{MAIN}"/>', "", 0, "")
    styles = styles or (f'<styleSheet xmlns="{MAIN}"><cellXfs><xf numFmtId="0"/></cellXfs>'
                        "</styleSheet>", "", 0, "")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("xl/workbook.xml",
                   f'<workbook xmlns="{MAIN}" xmlns:r="{REL[:-1]}"><sheets><sheet name="S" '
                   'sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
                   f'relationships"><Relationship Id="rId1" Type="{REL}worksheet" '
                   f'Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="{REL}'
                   f'sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId3" '
                   f'Type="{REL}styles" Target="styles.xml"/></Relationships>')
        for name, (head, piece, times, tail) in (("xl/worksheets/sheet1.xml", sheet),
                                                 ("xl/sharedStrings.xml", strings),
                                                 ("xl/styles.xml", styles)):
            with z.open(name, "w", force_zip64=True) as f:
                f.write(head.encode())
                block = piece.encode() * max(1, (4 * MB) // max(1, len(piece)))
                left = times
                per = len(block) // max(1, len(piece))
                while piece and left > 0:
                    n = min(per, left)
                    f.write(block if n == per else piece.encode() * n)
                    left -= n
                f.write(tail.encode())


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    cell = HEAD + HEADING + '<row r="2"><c r="A2" t="inlineStr"><is><t>'
    cell_tail = "</t></is></c></row>" + TAIL
    workbook(f"{out}/blanks-1GB.xlsx", (HEAD + HEADING, " ", 1024 * MB, ROW + TAIL))
    workbook(f"{out}/cell-256MB.xlsx", (cell, "A", 256 * MB, cell_tail))
    rng = random.Random(17)
    scattered = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(2 * MB))
    workbook(f"{out}/cell-2MB-of-text.xlsx", (cell + scattered, "", 0, cell_tail))
    workbook(f"{out}/shared-string-256MB.xlsx", (HEAD + HEADING + ROW + TAIL, "", 0, ""),
             strings=(f'<sst xmlns="{MAIN}"><si><t>', "B", 256 * MB, "</t></si></sst>"))
    workbook(f"{out}/styles-256MB.xlsx", (HEAD + HEADING + ROW + TAIL, "", 0, ""),
             styles=(f'<styleSheet xmlns="{MAIN}"><cellXfs>', '<xf numFmtId="0"/>',
                     256 * MB // 18, "</cellXfs></styleSheet>"))
    workbook(f"{out}/empty-elements-4GB.xlsx", (HEAD + HEADING, "<x/>", 1024 * MB, ROW + TAIL))
    for size in (10, 20, 40):
        with open(f"{out}/record-{size}MB.csv", "wb") as f:
            f.write(b'PartNO,Price\nA-1,"' + b"x" * (size * MB) + b'"\n')
    with open(f"{out}/open-quote-29MB.csv", "wb") as f:
        f.write(b'PartNO,Price\n"A-1,10\n' + b"B-2,20\n" * (29 * MB // 7))


if __name__ == "__main__":
    main()
