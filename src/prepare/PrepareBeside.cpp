#include "prepare/PrepareBeside.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "base/Error.h"
#include "base/OutputFile.h"
#include "base/Text.h"
#include "form/Texts.h"
#include "office/SheetFile.h"
#include "prepare/ColumnAliases.h"
#include "prepare/ColumnMap.h"
#include "prepare/Prepare.h"
#include "prepare/Profile.h"
#include "prepare/ReplaceCheck.h"
#include "prepare/SupplierRows.h"
#include "sql/ConnectionKinds.h"

namespace velthorn::prepare {

namespace {

constexpr qint64 kStopCheckMs = 100;

QString Beside(const QString& supplierFile, const QString& suffix) {
    const QFileInfo info(supplierFile);
    return info.absoluteDir().filePath(info.completeBaseName() + suffix);
}

// Raises when a file the preparation writes would harm the supplier's file or another output,
// or the price list there is no price list: before the operator is asked anything.
void RequireOutputs(const SupplierPreview& preview) {
    const QString wrong =
        CheckOutputs({{QStringLiteral("the supplier's file"), preview.file}},
                     {{QStringLiteral("the price list"), preview.list, true},
                      {QStringLiteral("the rows not taken"), RejectsBeside(preview.file)},
                      {QStringLiteral("the supplier's profile"), preview.profile}});
    if (!wrong.isEmpty()) throw VelthornError(wrong);
    // An earlier price list there is replaced; any other database is not.
    RequireReplaceable(preview.list);
}

// As many cells as the widest of the rows holds anything in.
qsizetype Width(const office::SheetRow& heading, const std::vector<office::SheetRow>& rows) {
    qsizetype width = 0;
    const auto widen = [&width](const office::SheetRow& row) {
        for (qsizetype i = static_cast<qsizetype>(row.cells.size()); i > width; --i) {
            if (!TrimBlanks(row.cells[static_cast<size_t>(i - 1)].text).isEmpty()) {
                width = i;
                break;
            }
        }
    };
    widen(heading);
    for (const office::SheetRow& row : rows)
        widen(row);
    return width;
}

}  // namespace

QString ProfileBeside(const QString& supplierFile) {
    return Beside(supplierFile, QStringLiteral(".profile.ini"));
}

QString RejectsBeside(const QString& supplierFile) {
    return Beside(supplierFile, QStringLiteral(".rejects.csv"));
}

QString ListBeside(const QString& supplierFile, const QString& brand) {
    return QFileInfo(supplierFile)
        .absoluteDir()
        .filePath(QStringLiteral("PriceList_") + brand + QStringLiteral(".db"));
}

bool PrepareBeside::IsSupplierFile(const QString& path) const {
    if (sql::IsSqliteFile(path) || sql::IsAccessFile(path)) return false;
    try {
        if (office::KindOfFile(path) != office::FileKind::Text) return true;
    } catch (const VelthornError&) {
        return false;  // unreadable: opening it as a price list says so
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const char* named : {"csv", "txt", "tsv", "xlsx", "xls"}) {
        if (suffix == QLatin1String(named)) return true;
    }
    return false;
}

SupplierPreview PrepareBeside::Preview(const QString& path, const QString& brand) {
    SupplierPreview preview;
    preview.file = QFileInfo(path).absoluteFilePath();
    preview.list = ListBeside(path, brand);
    preview.profile = ProfileBeside(path);
    preview.profileFound = QFileInfo(preview.profile).isFile();
    RequireOutputs(preview);
    const Profile profile = preview.profileFound ? ReadProfile(preview.profile) : Profile();

    const std::unique_ptr<office::SheetRows> sheet =
        office::OpenSheetFile(path, {profile.sheet, profile.encoding, {}});
    const office::SheetRow heading = ReadHeadingRow(*sheet, profile.headingRow, path);
    std::vector<office::SheetRow> rows;
    office::SheetRow row;
    while (static_cast<int>(rows.size()) < kPreviewRows && sheet->Next(row)) {
        if (!row.blank()) rows.push_back(row);
    }
    const qsizetype width = Width(heading, rows);
    const ColumnMap matched = ColumnMap::Matched(heading, profile.headings);

    for (size_t i = 0; i < kListColumns.size(); ++i) {
        preview.columns << ColumnName(kListColumns[i]);
        preview.columnLabels << ColumnName(kListColumns[i]) + QStringLiteral("  ") +
                                    texts::kListColumnMeanings[i];
    }
    preview.required = {ColumnName(ListColumn::PartNO), ColumnName(ListColumn::Price)};
    QStringList keys;
    for (qsizetype i = 0; i < width; ++i) {
        const QString text = TrimBlanks(heading.at(i).text);
        const QString key = HeadingKey(text);
        preview.headings << text;
        // A profile names a heading by its text: the first of equal headings is the one named.
        preview.choosable << (!key.isEmpty() && !keys.contains(key));
        keys << key;
        QString column;
        for (ListColumn candidate : kListColumns) {
            if (matched.index(candidate) == i) column = ColumnName(candidate);
        }
        preview.chosen << column;
    }
    preview.found = preview.chosen;
    for (const office::SheetRow& shown : rows) {
        QStringList cells;
        for (qsizetype i = 0; i < width; ++i)
            cells << TrimBlanks(shown.at(i).text);
        preview.rows << cells;
    }
    return preview;
}

PreparedSupplierFile PrepareBeside::Prepare(const SupplierPreview& preview,
                                            const std::function<void(qint64)>& progress) {
    RequireOutputs(preview);
    // The file's own settings stay as the profile has them; the columns are the operator's.
    Profile profile = preview.profileFound ? ReadProfile(preview.profile) : Profile();
    profile.headings.clear();
    for (ListColumn column : kListColumns) {
        const qsizetype at = preview.chosen.indexOf(ColumnName(column));
        profile.headings[column] = at < 0 ? QString() : preview.headings.value(at);
    }
    PrepareOptions options;
    options.supplierFile = preview.file;
    options.out = preview.list;
    options.profileGiven = profile;
    options.rejects = RejectsBeside(preview.file);
    options.progress = progress;
    // The screen hears a stop request (a closed window, Ctrl+C) and repaints between the
    // progress lines too: a few times a second, however long one row or the sort takes.
    qint64 rowsRead = 0;
    QElapsedTimer sinceShown;
    sinceShown.start();
    options.progress = [&progress, &rowsRead](qint64 rows) {
        rowsRead = rows;
        progress(rows);
    };
    options.stop = [&progress, &rowsRead, &sinceShown] {
        if (sinceShown.elapsed() < kStopCheckMs) return;
        sinceShown.restart();
        progress(rowsRead);
    };
    options.writeEmptyList = false;
    const PrepareCounts counts = prepare::Prepare(options);

    PreparedSupplierFile prepared;
    prepared.list = preview.list;
    prepared.rejectsFile = options.rejects;
    prepared.read = counts.read;
    prepared.written = counts.written;
    prepared.rejected = counts.rejected;
    prepared.chunks = counts.chunks;
    // The choice is kept once it gave a list: the next preparation of this supplier's files, in
    // the window or by --prepare --profile, takes it.
    if (counts.written > 0 && (!preview.profileFound || preview.chosen != preview.found)) {
        WriteProfile(preview.profile, profile);
    }
    return prepared;
}

}  // namespace velthorn::prepare
