#include "office/XlsReader.h"

#include <QFile>
#include <QStringList>

#include "base/Error.h"
#include "office/CellValues.h"

#ifdef VELTHORN_HAS_XLS
#include <freexl.h>
#endif

namespace velthorn::office {

#ifdef VELTHORN_HAS_XLS

namespace {

QString Reason(int status) {
    switch (status) {
        case FREEXL_FILE_NOT_FOUND:
            return QStringLiteral("the file is not there");
        case FREEXL_INSUFFICIENT_MEMORY:
            return QStringLiteral("not enough memory");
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

// Closed however the sheet's constructor ends.
struct Workbook {
    const void* handle = nullptr;
    Workbook() = default;
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    ~Workbook() {
        if (handle) freexl_close(handle);
    }
};

class XlsSheet : public SheetRows {
  public:
    XlsSheet(const QString& path, const QString& sheet) : path_(path) {
        const int opened = freexl_open(QFile::encodeName(path).constData(), &workbook_.handle);
        handle_ = workbook_.handle;
        if (opened != FREEXL_OK) Fail(Reason(opened));
        unsigned int password = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
            password == FREEXL_BIFF_OBFUSCATED) {
            Fail(Reason(FREEXL_BIFF_OBFUSCATED));
        }
        unsigned int count = 0;
        freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count);
        QStringList names;
        int chosen = -1;
        for (unsigned int i = 0; i < count; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name) !=
                FREEXL_OK)
                Fail(QStringLiteral("its sheet names cannot be read"));
            names << QString::fromUtf8(name);
            if (chosen < 0 &&
                (sheet.isEmpty() || names.last().compare(sheet, Qt::CaseInsensitive) == 0))
                chosen = static_cast<int>(i);
        }
        if (names.isEmpty()) Fail(QStringLiteral("the workbook has no sheets"));
        if (chosen < 0) {
            throw VelthornError(QStringLiteral("%1 has no sheet named '%2'; its sheets: %3")
                                    .arg(path, sheet, names.join(QStringLiteral(", "))));
        }
        const int selected =
            freexl_select_active_worksheet(handle_, static_cast<unsigned short>(chosen));
        if (selected != FREEXL_OK) Fail(Reason(selected));
        const int measured = freexl_worksheet_dimensions(handle_, &rows_, &columns_);
        if (measured != FREEXL_OK) Fail(Reason(measured));
    }
    bool Next(SheetRow& row) override {
        if (next_ >= rows_) return false;
        row.number = static_cast<qint64>(next_) + 1;
        row.cells.assign(columns_, SheetCell());
        for (unsigned short column = 0; column < columns_; ++column) {
            FreeXL_CellValue value;
            const int read = freexl_get_cell_value(handle_, next_, column, &value);
            if (read != FREEXL_OK) Fail(Reason(read));
            SheetCell& cell = row.cells[column];
            switch (value.type) {
                case FREEXL_CELL_INT:
                    cell = {QString::number(value.value.int_value), true};
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell = {NumberText(value.value.double_value), true};
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    // Dates come as ISO text already.
                    cell.text = QString::fromUtf8(value.value.text_value);
                    break;
                default:
                    break;
            }
        }
        ++next_;
        return true;
    }

  private:
    [[noreturn]] void Fail(const QString& why) const {
        throw VelthornError(QStringLiteral("%1 cannot be read: %2").arg(path_, why));
    }

    QString path_;
    Workbook workbook_;
    const void* handle_ = nullptr;
    unsigned int rows_ = 0;
    unsigned short columns_ = 0;
    unsigned int next_ = 0;
};

}  // namespace

bool ReadsXls() {
    return true;
}

std::unique_ptr<SheetRows> OpenXls(const QString& path, const QString& sheet) {
    return std::make_unique<XlsSheet>(path, sheet);
}

#else

bool ReadsXls() {
    return false;
}

std::unique_ptr<SheetRows> OpenXls(const QString& path, const QString&) {
    throw VelthornError(QStringLiteral("%1 is an Excel 97-2003 workbook (.xls), which this build "
                                       "does not read: save it as .xlsx or .csv")
                            .arg(path));
}

#endif

}  // namespace velthorn::office
