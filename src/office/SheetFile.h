#pragma once
// A supplier's file, whatever it is: its kind is told from its first bytes, never from its name.
#include <QString>
#include <memory>
#include <optional>

#include "office/SheetRows.h"
#include "office/TextDecoder.h"

namespace velthorn::office {

enum class FileKind {
    Xlsx,  // a ZIP file (an .xlsx workbook is one)
    Xls,   // an OLE2 compound file (an Excel 97-2003 workbook is one)
    Text,  // anything else: CSV or tab-separated text
};

// Raises, naming the file, when it cannot be read or is no plain file.
FileKind KindOfFile(const QString& path);

struct SheetFileOptions {
    QString sheet;                         // workbooks: the sheet's name; the first when empty
    std::optional<TextEncoding> encoding;  // text files: overrides what the content tells
    StopCheck stop;                        // asked often while the file is read
};

std::unique_ptr<SheetRows> OpenSheetFile(const QString& path, const SheetFileOptions& options);

}  // namespace velthorn::office
