#include "office/ReportWorkbook.h"

#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <memory>

#include "base/Error.h"
#include "base/OutputFile.h"
#include "base/Platform.h"
#include "base/Text.h"
#include "office/ReadLimits.h"

namespace velthorn::office {

namespace {

// The width of a column, in characters of the default font: a little room around the widest
// text, never so wide that one long name hides the rest.
constexpr double kNarrowest = 6;
constexpr double kWidest = 60;
// Excel and LibreOffice keep numbers to this many significant digits.
constexpr int kKeptDigits = 15;

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const {
        if (workbook) workbook_close(workbook);
    }
};

// A plain decimal of at most 15 significant digits: written as a number without loss.
bool ExactNumber(const QString& text) {
    static const QRegularExpression kDecimal(QStringLiteral("^-?([0-9]+)(\\.([0-9]+))?$"));
    const QRegularExpressionMatch match = kDecimal.match(text);
    if (!match.hasMatch()) return false;
    QString digits = match.captured(1) + match.captured(3);
    while (digits.startsWith(u'0'))
        digits.remove(0, 1);
    while (digits.endsWith(u'0'))
        digits.chop(1);
    return digits.size() <= kKeptDigits;
}

// libxlsxwriter writes text as it is, but a spreadsheet reads "_xHHHH_" in a cell as an escaped
// character: such a sequence in the text is led by the escape of its underscore.
QString EscapedUnderscores(const QString& text) {
    static const QRegularExpression kEscapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    if (!text.contains(QStringLiteral("_x"))) return text;
    QString escaped = text;
    escaped.replace(kEscapeLike, QStringLiteral("_x005F_\\1"));
    return escaped;
}

[[noreturn]] void Failed(const QString& path, const QString& what, lxw_error error) {
    throw VelthornError(QStringLiteral("cannot write %1: %2: %3")
                            .arg(path, what, QString::fromUtf8(lxw_strerror(error))));
}

}  // namespace

QString CellText(const QString& text) {
    if (text.size() <= limits::kCellCharacters) return text;
    qsizetype keep = limits::kCellCharacters - kCutMark.size();
    if (text.at(keep - 1).isHighSurrogate()) --keep;
    return text.left(keep) + kCutMark;
}

void WriteReportWorkbook(const QString& path, const QString& sheetName,
                         const QList<ReportColumn>& columns, const QList<QStringList>& rows) {
    // Checked before a byte is written: the name may have changed since the command began.
    const QString wrong = CheckOutput({QStringLiteral("output"), path});
    if (!wrong.isEmpty())
        throw VelthornError(QStringLiteral("cannot write %1: %2").arg(path, wrong));
    const QFileInfo target(path);
    const QString working = target.absoluteDir().filePath(
        target.fileName() + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid()));
    QFile::remove(working);
    const auto discard = [&working] { QFile::remove(working); };

    // Rows go to the file as they are written (constant memory): a report of every line of a
    // long list takes no more memory than a short one.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray workingName = working.toUtf8();
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(
        workbook_new_opt(workingName.constData(), &options));
    if (!workbook) {
        discard();
        Failed(path, QStringLiteral("the workbook"), LXW_ERROR_MEMORY_MALLOC_FAILED);
    }
    const QByteArray sheetBytes = sheetName.toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), sheetBytes.constData());
    lxw_format* bold = workbook_add_format(workbook.get());
    format_set_bold(bold);
    lxw_format* count = workbook_add_format(workbook.get());
    format_set_num_format(count, "0");
    lxw_format* amount = workbook_add_format(workbook.get());
    format_set_num_format(amount, "#,##0.00##");
    lxw_format* text = workbook_add_format(workbook.get());
    format_set_num_format(text, "@");
    if (!sheet || !bold || !count || !amount || !text) {
        workbook.reset();
        discard();
        Failed(path, QStringLiteral("the sheet"), LXW_ERROR_MEMORY_MALLOC_FAILED);
    }

    // Widths and the frozen, filtered heading row are set before the rows are written.
    for (qsizetype c = 0; c < columns.size(); ++c) {
        int widest = DisplayWidth(columns[c].heading) + 3;  // the filter's button beside it
        for (const QStringList& row : rows)
            widest = std::max(widest, DisplayWidth(row.value(c).left(200)) + 1);
        const double width = std::clamp<double>(widest, kNarrowest, kWidest);
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width,
                             columns[c].kind == ColumnKind::Text ? text : nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    if (!columns.isEmpty()) {
        worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(rows.size()),
                             static_cast<lxw_col_t>(columns.size() - 1));
    }

    lxw_error error = LXW_NO_ERROR;
    const auto put = [&](lxw_row_t r, lxw_col_t c, const QString& value, lxw_format* format) {
        if (value.isEmpty()) return;
        const QByteArray bytes = EscapedUnderscores(CellText(value)).toUtf8();
        const lxw_error written = worksheet_write_string(sheet, r, c, bytes.constData(), format);
        if (written != LXW_NO_ERROR && error == LXW_NO_ERROR) error = written;
    };
    for (qsizetype c = 0; c < columns.size(); ++c)
        put(0, static_cast<lxw_col_t>(c), columns[c].heading, bold);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const QString value = row.value(c);
            const ColumnKind kind = columns[c].kind;
            const auto at = static_cast<lxw_row_t>(r + 1);
            if (kind != ColumnKind::Text && ExactNumber(value)) {
                const lxw_error written =
                    worksheet_write_number(sheet, at, static_cast<lxw_col_t>(c), value.toDouble(),
                                           kind == ColumnKind::Count ? count : amount);
                if (written != LXW_NO_ERROR && error == LXW_NO_ERROR) error = written;
            } else {
                put(at, static_cast<lxw_col_t>(c), value, text);
            }
        }
    }
    if (error != LXW_NO_ERROR) {
        workbook.reset();
        discard();
        Failed(path, QStringLiteral("a cell"), error);
    }
    const lxw_error closed = workbook_close(workbook.release());
    if (closed != LXW_NO_ERROR) {
        discard();
        Failed(path, QStringLiteral("the workbook"), closed);
    }
    // Put in place only when complete, and only where the output may still go.
    const QString stillWrong = CheckOutput({QStringLiteral("output"), path});
    if (!stillWrong.isEmpty()) {
        discard();
        throw VelthornError(QStringLiteral("cannot write %1: %2").arg(path, stillWrong));
    }
    const QString moved = platform::MoveIntoPlace(working, path);
    if (!moved.isEmpty()) {
        discard();
        throw VelthornError(QStringLiteral("cannot write %1: %2").arg(path, moved));
    }
}

}  // namespace velthorn::office
