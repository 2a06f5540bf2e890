#pragma once
// What every reader of a supplier's file gives: its rows one at a time, each cell as text with
// what kind of value the file holds there.
#include <QString>
#include <functional>
#include <vector>

namespace velthorn::office {

enum class CellKind {
    Text,     // text (a date is its ISO text), or nothing
    Number,   // a spreadsheet's number cell: its text is plain decimal with a point
    Boolean,  // TRUE or FALSE: no number, whatever a spreadsheet stores it as
    Error,    // an error value the sheet shows ("#N/A", "#REF!"): its text is that value
    // A formula whose result the file does not hold (written by a program that does not
    // calculate): no spreadsheet-independent value can be given for it.
    NoResult,
};

struct SheetCell {
    QString text;
    CellKind kind = CellKind::Text;

    bool number() const { return kind == CellKind::Number; }
    // A value that is no value of its own: an error, or a formula without its result.
    bool faulty() const { return kind == CellKind::Error || kind == CellKind::NoResult; }
};

struct SheetRow {
    // As a spreadsheet program numbers the file's rows, from 1 (a CSV record with a line break
    // inside a quoted cell is one row).
    qint64 number = 0;
    std::vector<SheetCell> cells;  // by column, from A; missing cells are empty

    // The cell of a column (0-based), empty when the row has none there.
    const SheetCell& at(qsizetype column) const;
    // No cell holds anything but blanks (an error or a formula without its result is something).
    bool blank() const;
    // The first cell holding an error or a formula without its result, or -1.
    qsizetype firstFaulty() const;
};

// Asked often while a file is read (at least every few hundred kilobytes of input, and between
// the steps of any longer work): it raises to stop the reading, and may let a window breathe.
using StopCheck = std::function<void()>;

class SheetRows {
  public:
    virtual ~SheetRows() = default;
    // The next row of the file, in order (rows a workbook leaves out are skipped, blank rows of a
    // text file are not); false at the end. Raises, naming the file, on damaged data and on data
    // beyond the limits of ReadLimits.h.
    virtual bool Next(SheetRow& row) = 0;
};

}  // namespace velthorn::office
