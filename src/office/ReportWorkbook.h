#pragma once
// A report as an .xlsx workbook, written by libxlsxwriter: one sheet (or several, alike), the
// heading row bold, frozen and filtered, column widths that fit their texts (Thai marks take no
// width), whole numbers and amounts as number cells in a number format, everything else as text
// cells, so that a part number keeps its zeros and a text starting with '=' stays text. A text
// longer than a cell holds (32,767 characters) is cut and ends in a visible mark, never written
// whole.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace velthorn::office {

enum class ColumnKind {
    Text,
    Count,   // a whole number: a line number
    Amount,  // a price: up to four decimals, shown with two at least and grouped
};

struct ReportColumn {
    QString heading;
    ColumnKind kind = ColumnKind::Text;
};

// What ends a text cut to fit a cell.
inline const QString kCutMark = QStringLiteral("…");

// The text as a cell holds it: whole when it fits, else cut on a character's boundary and ended
// by kCutMark, 32,767 characters in all.
QString CellText(const QString& text);

// Writes the workbook to `path` whole or not at all: under a working name beside it, put in place
// when complete (see OutputFile). A number column's cell that is no plain decimal, or holds more
// digits than a spreadsheet keeps (15), is written as text. Raises with the reason on failure.
void WriteReportWorkbook(const QString& path, const QString& sheetName,
                         const QList<ReportColumn>& columns, const QList<QStringList>& rows);

// A sheet of a workbook of several, each as the report's one.
struct ReportSheet {
    QString name;
    QList<ReportColumn> columns;
    QList<QStringList> rows;
};

// A column chart of counts on one of the sheets: the categories and values are two columns of
// its data rows firstRow to lastRow (0 the row under the headings); the chart's corner stands at
// the cell anchorRow, anchorColumn (0-based, the heading row counted).
struct ReportChart {
    int sheet = 0;
    QString title;
    int firstRow = 0, lastRow = 0;
    int categoryColumn = 0, valueColumn = 1;
    int anchorRow = 0, anchorColumn = 3;
};

// The sheets, in order, as one workbook (with the chart where given), written whole or not at
// all as the report's.
void WriteWorkbook(const QString& path, const QList<ReportSheet>& sheets,
                   const std::optional<ReportChart>& chart = std::nullopt);

}  // namespace velthorn::office
