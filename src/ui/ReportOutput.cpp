/*
 * Turns a change report into a terminal table or a file. PrintReport builds string rows from
 * ReportHeadings and ReportCells, trimming each cell and passing it through ShownText, then hands
 * them to PrintTable, which pads every column to its widest display width. WriteReport chooses by
 * the path's suffix: a workbook through WriteReportWorkbook with a kind per column, or CSV bytes
 * written through OutputFile and committed.
 */
#include "ui/ReportOutput.h"

#include <QStringList>
#include <algorithm>
#include <vector>

#include "base/OutputFile.h"
#include "base/Text.h"
#include "form/RunProgress.h"
#include "form/Texts.h"
#include "office/CsvField.h"
#include "office/ReportWorkbook.h"

namespace velthorn {

void PrintTable(FILE* out, const std::vector<QStringList>& rows,
                const std::vector<int>& rightAligned) {
    // No rows prints nothing, not even a flush.
    if (rows.empty()) return;
    // Rows may differ in length: the column count is the longest row's, and value() below yields
    // an empty cell for a shorter row.
    size_t columns = 0;
    for (const QStringList& row : rows)
        columns = std::max(columns, static_cast<size_t>(row.size()));
    std::vector<int> widths(columns, 0);
    // Widths come from DisplayWidth, not size(), so characters that take no width on screen do not
    // widen a column.
    for (const QStringList& row : rows) {
        for (qsizetype col = 0; col < row.size(); ++col)
            widths[col] = std::max(widths[col], DisplayWidth(row[col]));
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        QString line;
        for (size_t col = 0; col < columns; ++col) {
            const QString cell = rows[r].value(static_cast<qsizetype>(col));
            // The pad is the column width less the cell's display width: a cell "12.5" in a column
            // 6 wide gets 2 blanks.
            const QString pad(widths[col] - DisplayWidth(cell), u' ');
            if (col > 0) line += QStringLiteral("  ");
            // r > 0 keeps the heading row left-aligned even in the columns named right-aligned.
            const bool right = r > 0 && std::find(rightAligned.begin(), rightAligned.end(),
                                                  static_cast<int>(col)) != rightAligned.end();
            line += right ? pad + cell : cell + pad;
        }
        // Padding of a left-aligned last column, or empty trailing cells, would leave blanks at
        // the line's end; they are dropped.
        while (line.endsWith(u' '))
            line.chop(1);
        const QByteArray bytes = (line + u'\n').toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
    }
    std::fflush(out);
}

void PrintReport(FILE* out, const merge::ChangeReport& report) {
    if (report.lines.empty()) return;
    // The headings go first because PrintTable treats row 0 as the heading row.
    std::vector<QStringList> rows = {ReportHeadings()};
    for (const merge::ReportLine& line : report.lines) {
        QStringList cells;
        for (const QString& cell : ReportCells(line))
            cells << ShownText(TrimBlanks(cell));
        rows.push_back(cells);
    }
    // Amounts right-aligned, everything else left-aligned.
    PrintTable(out, rows, {5, 6});
}

void WriteReport(const QString& path, const merge::ChangeReport& report) {
    // The suffix test ignores case, so "R.XLSX" also becomes a workbook.
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
        // The line number and the two amounts are numbers a spreadsheet can sum and sort.
        QList<office::ReportColumn> columns;
        const QStringList headings = ReportHeadings();
        // Seven columns by position: 0 is a count, 5 and 6 are amounts, 1 to 4 are text; column 3,
        // for example, gets ColumnKind::Text.
        for (int col = 0; col < 7; ++col) {
            columns << office::ReportColumn{headings[col], col == 0   ? office::ColumnKind::Count
                                                           : col >= 5 ? office::ColumnKind::Amount
                                                                      : office::ColumnKind::Text};
        }
        QList<QStringList> rows;
        // The workbook gets the cells as ReportCells gives them, without the trimming and
        // ShownText applied for the terminal.
        for (const merge::ReportLine& line : report.lines)
            rows << ReportCells(line);
        office::WriteReportWorkbook(path, texts::kReportSheet, columns, rows);
        return;
    }
    // The byte-order mark comes once, before the heading line.
    QByteArray content = office::kUtf8ByteOrderMark + office::CsvLine(ReportHeadings());
    for (const merge::ReportLine& line : report.lines)
        content += office::CsvLine(ReportCells(line));
    // The whole content is built in memory first, then written between Open and Commit.
    OutputFile file(path);
    file.Open();
    file.device().write(content);
    file.Commit();
}

}  // namespace velthorn
