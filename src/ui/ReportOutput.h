#pragma once
// The change report of a headless run: printed as a table after the end message, and written as
// a file for a spreadsheet. Both come from the report's lines, as the grid shows them.
#include <QString>
#include <QStringList>
#include <cstdio>
#include <vector>

#include "merge/ChangeReport.h"

namespace velthorn {

// Rows as a table on a terminal: the first row the headings, columns as wide as their widest
// text (Thai marks take no width), two blanks between them; the columns named right-aligned
// below the headings.
void PrintTable(FILE* out, const std::vector<QStringList>& rows,
                const std::vector<int>& rightAligned = {});

// The table of the grid's seven visible columns, amounts right-aligned; nothing when the report
// is empty. Text from the list reaches the terminal escaped.
void PrintReport(FILE* out, const merge::ChangeReport& report);

// The report to a file, put in place whole: a workbook when its name ends in .xlsx (the headings
// bold, frozen and filtered; line numbers and amounts as numbers), else CSV (UTF-8 with a
// byte-order mark, so that Excel shows the Thai; a cell a spreadsheet would take for a formula
// written as text). Both have the grid's headings in a line of their own and a line per report
// line. Raises, naming the file, when it cannot be written.
void WriteReport(const QString& path, const merge::ChangeReport& report);

}  // namespace velthorn
