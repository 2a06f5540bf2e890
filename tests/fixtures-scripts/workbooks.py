"""Workbooks for the tests, written and read by the libraries suppliers' files come from.

  workbooks.py xlsx OUT     writes OUT with openpyxl from the JSON description on standard input
  workbooks.py xls OUT      writes OUT with xlwt (Excel 97-2003) from the same description
  workbooks.py read FILE    prints what openpyxl reads from FILE, as JSON
  workbooks.py xlsx-cells OUT, xls-cells OUT
                            as xlsx and xls, with more kinds of cell: {"number": 1234.5,
                            "format": "#,##0.00"}; and in xls-cells a string that starts with
                            "=" is a formula, as openpyxl takes it (xlwt stores no result)

The description: {"sheets": [{"name": "Sheet1", "rows": [[cell, ...], ...]}]}. A cell is null
(left empty), a string, a number, or an object: {"date": "2024-03-15"} or
{"datetime": "2024-03-15T10:30:00"}, with an optional "format" (the cell's number format).
What "read" prints: {"sheets": [{"name": ..., "rows": [[value, ...]], "bold": ["A1", ...],
"frozen": "A2" or null, "filter": "A1:G5" or null, "formats": {"B2": "#,##0.00", ...},
"widths": {"A": 9.5, ...}}]} (formats of the cells that hold a value and have one).
"""
import datetime
import json
import sys


def cell_value(cell):
    if isinstance(cell, dict):
        if "date" in cell:
            return datetime.datetime.fromisoformat(cell["date"]), cell.get("format", "yyyy-mm-dd")
        if "datetime" in cell:
            return (datetime.datetime.fromisoformat(cell["datetime"]),
                    cell.get("format", "yyyy-mm-dd hh:mm:ss"))
        raise ValueError(f"unknown cell {cell!r}")
    return cell, None


def rich_cell_value(cell):
    if isinstance(cell, dict) and "number" in cell:
        return cell["number"], cell.get("format")
    return cell_value(cell)


def write_xlsx(path, description, value_of=cell_value):
    import openpyxl
    book = openpyxl.Workbook()
    book.remove(book.active)
    for sheet in description["sheets"]:
        page = book.create_sheet(sheet["name"])
        for r, row in enumerate(sheet["rows"], start=1):
            for c, cell in enumerate(row, start=1):
                value, number_format = value_of(cell)
                if value is None:
                    continue
                target = page.cell(row=r, column=c, value=value)
                if number_format:
                    target.number_format = number_format
    book.save(path)


def write_xls(path, description, value_of=cell_value):
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    styles = {}
    for sheet in description["sheets"]:
        page = book.add_sheet(sheet["name"])
        for r, row in enumerate(sheet["rows"]):
            for c, cell in enumerate(row):
                value, number_format = value_of(cell)
                if value is None:
                    continue
                if number_format:
                    style = styles.setdefault(number_format,
                                              xlwt.easyxf(num_format_str=number_format))
                    page.write(r, c, value, style)
                else:
                    page.write(r, c, value)
    book.save(path)


def xls_formula_value(cell):
    import xlwt
    if isinstance(cell, str) and cell.startswith("="):
        return xlwt.Formula(cell[1:]), None
    return rich_cell_value(cell)


def read_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheets = []
    for page in book.worksheets:
        rows, bold, formats = [], [], {}
        for row in page.iter_rows():
            rows.append([cell.value for cell in row])
            bold.extend(cell.coordinate for cell in row
                        if cell.value is not None and cell.font is not None and cell.font.b)
            for cell in row:
                if cell.value is not None and cell.number_format != "General":
                    formats[cell.coordinate] = cell.number_format
        widths = {letter: dimension.width
                  for letter, dimension in page.column_dimensions.items() if dimension.width}
        sheets.append({"name": page.title, "rows": rows, "bold": bold,
                       "frozen": page.freeze_panes, "filter": page.auto_filter.ref,
                       "formats": formats, "widths": widths})
    sys.stdout.buffer.write(json.dumps({"sheets": sheets}, ensure_ascii=False, default=str)
                            .encode("utf-8"))


def main():
    command, path = sys.argv[1], sys.argv[2]
    if command == "read":
        read_xlsx(path)
        return
    description = json.loads(sys.stdin.buffer.read().decode("utf-8"))
    writers = {
        "xlsx": write_xlsx,
        "xls": write_xls,
        "xlsx-cells": lambda out, book: write_xlsx(out, book, rich_cell_value),
        "xls-cells": lambda out, book: write_xls(out, book, xls_formula_value),
    }
    writers[command](path, description)


if __name__ == "__main__":
    main()
