#pragma once
// The rows of one sheet of an old Excel workbook (.xls, BIFF in an OLE2 file). freexl reads it in
// a process of its own (velthorn-xls-reader, beside the program), so that no damaged file can
// crash or stall the command or the window: a reader that dies, goes silent or says something
// that is no sheet ends in a clear error. Builds without freexl (Windows) refuse such files.
#include <QString>
#include <memory>

#include "office/SheetRows.h"

namespace velthorn::office {

// This build reads .xls files.
bool ReadsXls();

// Where the reader process's program is: VELTHORN_XLS_READER when set, else
// velthorn-xls-reader beside the running program.
QString XlsReaderProgram();

// Opens the workbook and the sheet of that name (the first when the name is empty). Raises,
// naming the file, when it cannot be read, has no such sheet, or the build reads no .xls.
// `stop` is asked while the reader works.
std::unique_ptr<SheetRows> OpenXls(const QString& path, const QString& sheet = QString(),
                                   StopCheck stop = {});

}  // namespace velthorn::office
