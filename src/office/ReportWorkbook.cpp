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

namespace {

struct Formats {
    lxw_format* bold;
    lxw_format* count;
    lxw_format* amount;
    lxw_format* text;
};

// One sheet: widths and the frozen, filtered heading row first, then the rows. The first error
// of a cell is kept in `error`.
lxw_worksheet* WriteSheet(lxw_workbook* workbook, const Formats& formats, const ReportSheet& data,
                          lxw_error& error) {
    const QByteArray sheetBytes = data.name.toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetBytes.constData());
    if (!sheet) {
        error = LXW_ERROR_MEMORY_MALLOC_FAILED;
        return nullptr;
    }
    const QList<ReportColumn>& columns = data.columns;
    const QList<QStringList>& rows = data.rows;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        int widest = DisplayWidth(columns[c].heading) + 3;  // the filter's button beside it
        for (const QStringList& row : rows)
            widest = std::max(widest, DisplayWidth(row.value(c).left(200)) + 1);
        const double width = std::clamp<double>(widest, kNarrowest, kWidest);
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width,
                             columns[c].kind == ColumnKind::Text ? formats.text : nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    if (!columns.isEmpty()) {
        worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(rows.size()),
                             static_cast<lxw_col_t>(columns.size() - 1));
    }
    const auto put = [&](lxw_row_t r, lxw_col_t c, const QString& value, lxw_format* format) {
        if (value.isEmpty()) return;
        const QByteArray bytes = EscapedUnderscores(CellText(value)).toUtf8();
        const lxw_error written = worksheet_write_string(sheet, r, c, bytes.constData(), format);
        if (written != LXW_NO_ERROR && error == LXW_NO_ERROR) error = written;
    };
    for (qsizetype c = 0; c < columns.size(); ++c)
        put(0, static_cast<lxw_col_t>(c), columns[c].heading, formats.bold);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const QString value = row.value(c);
            const ColumnKind kind = columns[c].kind;
            const auto at = static_cast<lxw_row_t>(r + 1);
            if (kind != ColumnKind::Text && ExactNumber(value)) {
                const lxw_error written = worksheet_write_number(
                    sheet, at, static_cast<lxw_col_t>(c), value.toDouble(),
                    kind == ColumnKind::Count ? formats.count : formats.amount);
                if (written != LXW_NO_ERROR && error == LXW_NO_ERROR) error = written;
            } else {
                put(at, static_cast<lxw_col_t>(c), value, formats.text);
            }
        }
    }
    return sheet;
}

// A column chart of a sheet's counts, placed on that sheet.
void AddChart(lxw_workbook* workbook, lxw_worksheet* sheet, const QString& sheetName,
              const ReportChart& chart, lxw_error& error) {
    lxw_chart* column = workbook_add_chart(workbook, LXW_CHART_COLUMN);
    if (!column) {
        error = LXW_ERROR_MEMORY_MALLOC_FAILED;
        return;
    }
    const QByteArray title = chart.title.toUtf8();
    const QByteArray name = sheetName.toUtf8();
    chart_title_set_name(column, title.constData());
    chart_legend_set_position(column, LXW_CHART_LEGEND_NONE);
    lxw_chart_series* series = chart_add_series(column, nullptr, nullptr);
    // Data rows are counted from the row below the headings.
    const auto first = static_cast<lxw_row_t>(chart.firstRow + 1);
    const auto last = static_cast<lxw_row_t>(chart.lastRow + 1);
    chart_series_set_categories(series, name.constData(), first,
                                static_cast<lxw_col_t>(chart.categoryColumn), last,
                                static_cast<lxw_col_t>(chart.categoryColumn));
    chart_series_set_values(series, name.constData(), first,
                            static_cast<lxw_col_t>(chart.valueColumn), last,
                            static_cast<lxw_col_t>(chart.valueColumn));
    const lxw_error inserted =
        worksheet_insert_chart(sheet, static_cast<lxw_row_t>(chart.anchorRow),
                               static_cast<lxw_col_t>(chart.anchorColumn), column);
    if (inserted != LXW_NO_ERROR && error == LXW_NO_ERROR) error = inserted;
}

}  // namespace

void WriteReportWorkbook(const QString& path, const QString& sheetName,
                         const QList<ReportColumn>& columns, const QList<QStringList>& rows) {
    WriteWorkbook(path, {ReportSheet{sheetName, columns, rows}});
}

void WriteWorkbook(const QString& path, const QList<ReportSheet>& sheets,
                   const std::optional<ReportChart>& chart) {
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
    Formats formats{workbook_add_format(workbook.get()), workbook_add_format(workbook.get()),
                    workbook_add_format(workbook.get()), workbook_add_format(workbook.get())};
    if (!formats.bold || !formats.count || !formats.amount || !formats.text) {
        workbook.reset();
        discard();
        Failed(path, QStringLiteral("the sheet"), LXW_ERROR_MEMORY_MALLOC_FAILED);
    }
    format_set_bold(formats.bold);
    format_set_num_format(formats.count, "0");
    format_set_num_format(formats.amount, "#,##0.00##");
    format_set_num_format(formats.text, "@");

    lxw_error error = LXW_NO_ERROR;
    for (qsizetype s = 0; s < sheets.size() && error == LXW_NO_ERROR; ++s) {
        lxw_worksheet* sheet = WriteSheet(workbook.get(), formats, sheets[s], error);
        if (sheet && chart && chart->sheet == s)
            AddChart(workbook.get(), sheet, sheets[s].name, *chart, error);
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
