/*
 * Tells a supplier's file's kind from its first eight bytes and opens the reader for that kind.
 * KindOfFile refuses anything that exists but is no plain file before it opens the path.
 * OpenSheetFile passes the sheet name to the workbook readers and the encoding only to the CSV
 * reader.
 */
#include "office/SheetFile.h"

#include <QFile>
#include <QFileInfo>

#include "base/Error.h"
#include "office/CsvReader.h"
#include "office/XlsReader.h"
#include "office/XlsxReader.h"
#include "office/ZipReader.h"

namespace velthorn::office {

namespace {
const QByteArray kOle2Signature = QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}  // namespace

FileKind KindOfFile(const QString& path) {
    // A device never ends (/dev/zero) and a pipe cannot be read twice: a supplier's file is a
    // plain file (or a link to one).
    const QFileInfo info(path);
    // A missing path passes this check; opening it then fails, and that error names the reason.
    if (info.exists() && !info.isFile()) {
        throw VelthornError(
            QStringLiteral("%1 is not a plain file (a folder, a device or a pipe)").arg(path));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw VelthornError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    // A file shorter than eight bytes matches neither signature and is read as text. ZIP only has
    // to match at the start; OLE2 must match all eight bytes.
    const QByteArray start = file.read(8);
    if (start.startsWith(kZipSignature)) return FileKind::Xlsx;
    if (start == kOle2Signature) return FileKind::Xls;
    return FileKind::Text;
}

std::unique_ptr<SheetRows> OpenSheetFile(const QString& path, const SheetFileOptions& options) {
    switch (KindOfFile(path)) {
        case FileKind::Xlsx:
            return std::make_unique<XlsxReader>(path, options.sheet, options.stop);
        case FileKind::Xls:
            return OpenXls(path, options.sheet, options.stop);
        case FileKind::Text:
            break;
    }
    return std::make_unique<CsvReader>(path, options.encoding, options.stop);
}

}  // namespace velthorn::office
