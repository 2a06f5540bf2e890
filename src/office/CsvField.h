#pragma once
// Cells of the CSV files the program writes, so that a spreadsheet opens them as the text they are.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velthorn::office {

// A cell as CSV carries it: quoted when it holds a comma, a quote or a line break; and a cell
// that starts like a formula (=, +, -, @, a tab, a carriage return) is led by an apostrophe, so
// that a spreadsheet shows it as the text it is.
QString CsvField(const QString& text);

// One line of cells, comma-separated, with its line break, as UTF-8.
QByteArray CsvLine(const QStringList& cells);

// The byte-order mark that makes Excel read a CSV file as UTF-8 (Thai text included).
inline const QByteArray kUtf8ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

}  // namespace velthorn::office
