#pragma once
// The reader process's side of an .xls workbook: freexl reads the sheet's cells, the workbook
// stream itself gives what freexl leaves out (formula results, booleans, error values), and the
// rows go out as XlsProtocol.h describes. It runs in a process of its own, so that whatever a
// damaged file does to freexl ends that process alone.
#include <QByteArray>
#include <QString>
#include <functional>

namespace velthorn::office::xls {

// Writes the rows of the sheet of that name (the first when empty); raises with the reason when
// the file cannot be read or has no such sheet.
void DumpSheet(const QString& path, const QString& sheet,
               const std::function<void(const QByteArray&)>& write);

}  // namespace velthorn::office::xls
