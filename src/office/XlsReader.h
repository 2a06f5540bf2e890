#pragma once
// The rows of one sheet of an old Excel workbook (.xls, BIFF in an OLE2 file), through freexl
// where the build has it (VELTHORN_HAS_XLS); elsewhere such a file is refused with a clear error.
#include <QString>
#include <memory>

#include "office/SheetRows.h"

namespace velthorn::office {

// This build reads .xls files.
bool ReadsXls();

// Opens the workbook and the sheet of that name (the first when the name is empty). Raises,
// naming the file, when it cannot be read, has no such sheet, or the build reads no .xls.
std::unique_ptr<SheetRows> OpenXls(const QString& path, const QString& sheet = QString());

}  // namespace velthorn::office
