/*
 * Produces one sheet of an .xls file as the reader process's output stream. freexl opens the file
 * by path, refuses password protection, and lists the sheets so one can be chosen. The same file's
 * bytes, read once into memory, go through CompoundFile and ReadFormulaResults to give an overlay
 * of cells freexl leaves out. Rows are built from freexl's cells, then that row's overlay cells
 * overwrite them; all are passed to write after kProtocolHeader, ending with kEndTag. Every
 * failure becomes a VelthornError that names the path.
 */
#include "office/xls/SheetDump.h"

#include <freexl.h>

#include <QFile>
#include <QStringList>

#include "base/Error.h"
#include "office/CellValues.h"
#include "office/ReadLimits.h"
#include "office/xls/CompoundFile.h"
#include "office/xls/FormulaResults.h"
#include "office/xls/XlsProtocol.h"

namespace velthorn::office::xls {

namespace {

// An .xls workbook is never larger than this; a file that is gets no further.
constexpr qint64 kMostFileBytes = 512 * limits::kMiB;

QString Reason(int status) {
    // Statuses not named here fall back to a message carrying the raw freexl code.
    switch (status) {
        case FREEXL_FILE_NOT_FOUND:
            return QStringLiteral("the file is not there");
        case FREEXL_INSUFFICIENT_MEMORY:
            return QStringLiteral("it is damaged: reading it takes more memory than any workbook");
        case FREEXL_BIFF_OBFUSCATED:
            return QStringLiteral("it is protected by a password");
        case FREEXL_UNSUPPORTED_CHARSET:
        case FREEXL_INVALID_CHARACTER:
            return QStringLiteral("its texts are in a code page that cannot be read");
        default:
            return QStringLiteral("it is damaged or no Excel 97-2003 workbook (freexl error %1)")
                .arg(status);
    }
}

[[noreturn]] void Fail(const QString& path, const QString& why) {
    throw VelthornError(QStringLiteral("%1 cannot be read: %2").arg(path, why));
}

// Closed however the reading ends.
struct Workbook {
    // Set by freexl_open; it stays null when opening fails, and then the destructor closes
    // nothing.
    const void* handle = nullptr;
    Workbook() = default;
    // Copies are deleted so the handle is closed only once.
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    ~Workbook() {
        if (handle) freexl_close(handle);
    }
};

SheetCell CellOf(const FreeXL_CellValue& value) {
    // Any other type, an empty cell among them, gives a default SheetCell.
    switch (value.type) {
        case FREEXL_CELL_INT:
            return {QString::number(value.value.int_value), CellKind::Number};
        case FREEXL_CELL_DOUBLE:
            return {NumberText(value.value.double_value), CellKind::Number};
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            // Dates come as ISO text already; empty text is an empty cell.
            return {value.value.text_value ? QString::fromUtf8(value.value.text_value) : QString(),
                    CellKind::Text};
        default:
            return {};
    }
}

}  // namespace

void DumpSheet(const QString& path, const QString& sheet,
               const std::function<void(const QByteArray&)>& write) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) Fail(path, file.errorString());
    // Checked before readAll, so an oversized file is never loaded whole.
    if (file.size() > kMostFileBytes) {
        Fail(path, QStringLiteral("it is larger than the %1 an Excel 97-2003 workbook can be")
                       .arg(limits::SizeText(kMostFileBytes)));
    }
    // These bytes feed only the overlay; freexl reads the file again by path below.
    const QByteArray bytes = file.readAll();
    file.close();

    Workbook workbook;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &workbook.handle);
    if (opened != FREEXL_OK) Fail(path, Reason(opened));
    if (!workbook.handle) Fail(path, Reason(FREEXL_INVALID_HANDLE));
    const void* handle = workbook.handle;
    // A password-protected workbook is refused here even when freexl_open succeeded.
    unsigned int password = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED) {
        Fail(path, Reason(FREEXL_BIFF_OBFUSCATED));
    }
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        Fail(path, QStringLiteral("its sheets cannot be counted"));
    QStringList names;
    int chosen = -1;
    // Indexes go to freexl as unsigned short, so at most 65,536 sheets are looked at.
    for (unsigned int i = 0; i < count && i < 65536; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) != FREEXL_OK ||
            !name)
            Fail(path, QStringLiteral("its sheet names cannot be read"));
        names << QString::fromUtf8(name);
        // An empty sheet name picks the first sheet, otherwise the first case-insensitive match;
        // the loop goes on filling names so the error below can list them all.
        if (chosen < 0 &&
            (sheet.isEmpty() || names.last().compare(sheet, Qt::CaseInsensitive) == 0))
            chosen = static_cast<int>(i);
    }
    if (names.isEmpty()) Fail(path, QStringLiteral("the workbook has no sheets"));
    if (chosen < 0) {
        throw VelthornError(QStringLiteral("%1 has no sheet named '%2'; its sheets: %3")
                                .arg(path, sheet, names.join(QStringLiteral(", "))));
    }
    const int selected =
        freexl_select_active_worksheet(handle, static_cast<unsigned short>(chosen));
    if (selected != FREEXL_OK) Fail(path, Reason(selected));
    unsigned int rows = 0;
    unsigned short columns = 0;
    const int measured = freexl_worksheet_dimensions(handle, &rows, &columns);
    if (measured != FREEXL_OK) Fail(path, Reason(measured));

    // What freexl leaves out, from the workbook stream.
    SheetCells overlay;
    // Any VelthornError from the stream is raised again with the path in front; the overlay is
    // looked up by freexl's exact name, with the index as fallback.
    try {
        const CompoundFile compound(bytes);
        std::optional<QByteArray> stream = compound.Stream(QStringLiteral("Workbook"));
        // "Workbook" is BIFF8's stream name, "Book" BIFF5's.
        if (!stream) stream = compound.Stream(QStringLiteral("Book"));
        if (!stream) Fail(path, QStringLiteral("it has no workbook stream"));
        overlay = ReadFormulaResults(*stream, names[chosen], chosen);
    } catch (const VelthornError& error) {
        Fail(path, error.message());
    }

    write(kProtocolHeader);
    auto pending = overlay.cells.begin();
    // Rows run past freexl's count when the overlay holds later cells, capped at kMostRows. If
    // freexl reports 10 rows and the overlay's last cell is in row 14, rows 0 through 14 are
    // visited.
    const quint32 lastRow = std::min<quint32>(
        std::max<quint32>(rows,
                          overlay.cells.empty() ? 0 : overlay.cells.rbegin()->first.first + 1),
        kMostRows);
    SheetRow row;
    for (quint32 r = 0; r < lastRow; ++r) {
        row.number = static_cast<qint64>(r) + 1;
        // Each row starts as freexl's column count of empty cells; rows past freexl's count get no
        // freexl reads.
        row.cells.assign(columns, SheetCell());
        for (unsigned short c = 0; c < columns && r < rows; ++c) {
            FreeXL_CellValue value;
            const int read = freexl_get_cell_value(handle, r, c, &value);
            if (read != FREEXL_OK) Fail(path, Reason(read));
            row.cells[c] = CellOf(value);
        }
        // The overlay map is ordered by row, then column, so a row's cells are consecutive and
        // pending only moves forward.
        for (; pending != overlay.cells.end() && pending->first.first == r; ++pending) {
            const quint16 c = pending->first.second;
            // Columns at or beyond kMostColumns are dropped; any other column may widen the row
            // past freexl's columns.
            if (c >= kMostColumns) continue;
            if (row.cells.size() <= c) row.cells.resize(c + 1u);
            row.cells[c] = pending->second;
        }
        while (pending != overlay.cells.end() && pending->first.first < r)
            ++pending;
        // A row is written only when some cell has text or a kind other than Text, the same test
        // EncodeRow uses to count cells.
        bool any = false;
        for (const SheetCell& cell : row.cells)
            any = any || !cell.text.isEmpty() || cell.kind != CellKind::Text;
        if (any) write(EncodeRow(row));
    }
    // Sent after the last row, even when no row was written.
    write(QByteArray(1, kEndTag));
}

}  // namespace velthorn::office::xls
