#pragma once
// What freexl leaves out of an Excel 97-2003 sheet, read from the workbook stream itself: the
// results a formula cell was saved with (freexl gives such a cell as empty), and the booleans and
// error values of BOOLERR records (freexl gives them as the numbers 1 and 0).
#include <QByteArray>
#include <QString>
#include <map>
#include <utility>

#include "office/SheetRows.h"

namespace velthorn::office::xls {

struct SheetCells {
    // By row and column, both from 0.
    std::map<std::pair<quint32, quint16>, SheetCell> cells;
};

// The cells of the sheet named `sheet` (or, when no sheet has that name, the `index`th sheet, as
// freexl counts them) of the workbook stream ("Workbook" of BIFF8, "Book" of BIFF5). Every record
// is checked against the stream's end. A formula's saved result of empty text is taken as no result
// unless a calculation engine saved the workbook (its RECALCID record): programs that do not
// calculate write that placeholder for every formula.
SheetCells ReadFormulaResults(const QByteArray& workbook, const QString& sheet, int index);

}  // namespace velthorn::office::xls
