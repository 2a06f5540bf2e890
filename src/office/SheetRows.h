#pragma once
// What every reader of a supplier's file gives: its rows one at a time, each cell as text.
#include <QString>
#include <vector>

namespace velthorn::office {

struct SheetCell {
    QString text;
    // The cell holds a number (a spreadsheet's number cell): its text is plain decimal with a
    // point, whatever the file's own way of writing amounts.
    bool number = false;
};

struct SheetRow {
    // As a spreadsheet program numbers the file's rows, from 1 (a CSV record with a line break
    // inside a quoted cell is one row).
    qint64 number = 0;
    std::vector<SheetCell> cells;  // by column, from A; missing cells are empty

    // The cell of a column (0-based), empty when the row has none there.
    const SheetCell& at(qsizetype column) const;
    // No cell holds anything but blanks.
    bool blank() const;
};

class SheetRows {
  public:
    virtual ~SheetRows() = default;
    // The next row of the file, in order (rows a workbook leaves out are skipped, blank rows of a
    // text file are not); false at the end. Raises, naming the file, on damaged data.
    virtual bool Next(SheetRow& row) = 0;
};

}  // namespace velthorn::office
