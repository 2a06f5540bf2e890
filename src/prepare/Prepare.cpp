/*
 * Drives one preparation. It chooses the profile, opens the supplier's file, maps its headings to
 * list columns, then reads each non-blank row into either a list row or a rejection. Rows whose
 * prices differ from their part's first row are rejected, and every other accepted row is staged
 * in the writer. The writer sorts and chunks at Finish, the rejects are committed next, and the
 * list is moved into place last, only when it has rows or empty lists are wanted.
 */
#include "prepare/Prepare.h"

#include "form/Texts.h"
#include "office/SheetFile.h"
#include "prepare/ColumnMap.h"
#include "prepare/FirstPrices.h"
#include "prepare/PriceListWriter.h"
#include "prepare/Profile.h"
#include "prepare/RejectsFile.h"
#include "prepare/ReplaceCheck.h"
#include "prepare/SupplierRows.h"

namespace velthorn::prepare {

namespace {
// Progress fires at 5000, 10000 and so on non-blank rows.
constexpr qint64 kProgressEvery = 5000;

// A later row of a part that has other prices than its first row.
Rejection OtherPrice(const schema::pricelist::ListRow& row, qint64 rowNumber,
                     const FirstPrice& first, const ColumnMap& columns,
                     const office::SheetRow& sheetRow) {
    // A conflict means at least one price differs; Price is blamed when it does, otherwise Sale.
    const ListColumn column = row.price != first.price ? ListColumn::Price : ListColumn::Sale;
    return {rowNumber, columns.Label(column), sheetRow.at(columns.index(column)).text,
            texts::RejectOtherPrice(QString::number(first.row), first.price.toString(),
                                    first.sale.toString())};
}
}  // namespace

PrepareCounts Prepare(const PrepareOptions& options) {
    // An in-memory profile comes first, then a profile path; with neither, the defaults apply.
    const Profile profile = options.profileGiven        ? *options.profileGiven
                            : options.profile.isEmpty() ? Profile()
                                                        : ReadProfile(options.profile);
    // Before the supplier's file is read through: a wrong output is refused at once.
    RequireReplaceable(options.out);
    office::SheetFileOptions source;
    source.sheet = options.sheet.isEmpty() ? profile.sheet : options.sheet;
    source.encoding = options.encoding ? options.encoding : profile.encoding;
    source.stop = options.stop;
    const std::unique_ptr<office::SheetRows> rows =
        office::OpenSheetFile(options.supplierFile, source);

    const ColumnMap columns(ReadHeadingRow(*rows, profile.headingRow, options.supplierFile),
                            profile.headings);

    PriceListWriter list(options.out, options.chunkRows, options.stop);
    RejectsFile rejects(options.rejects);
    FirstPrices firstPrices;
    PrepareCounts counts;
    counts.unusedHeadings = columns.Unused();
    office::SheetRow row;
    qint64 sinceStopCheck = 0;
    while (rows->Next(row)) {
        // The stop check runs every 1000 rows fetched, blank ones included, and apart from the
        // progress calls.
        if (options.stop && ++sinceStopCheck == 1000) {
            sinceStopCheck = 0;
            options.stop();
        }
        if (row.blank()) continue;
        // read counts only non-blank rows, rejected ones included.
        if (++counts.read % kProgressEvery == 0 && options.progress) options.progress(counts.read);
        auto read = ReadSupplierRow(row, columns, profile.decimal);
        if (const Rejection* rejection = std::get_if<Rejection>(&read)) {
            rejects.Add(*rejection);
            continue;
        }
        const auto& listRow = std::get<schema::pricelist::ListRow>(read);
        // Only rows that parsed reach this check, so a rejected row never sets a part's first
        // prices.
        if (const auto first = firstPrices.Conflict(listRow, row.number)) {
            rejects.Add(OtherPrice(listRow, row.number, *first, columns, row));
            continue;
        }
        list.Add(listRow);
        ++counts.written;
    }
    // Finish runs even when no row was written; with no rows it builds no chunk tables and returns
    // no chunks.
    counts.chunks = static_cast<int>(list.Finish().size());
    // The rejects are committed before the list, so they are written even when the list is then
    // skipped.
    rejects.Commit();
    counts.rejected = rejects.count();
    // With no rows and writeEmptyList false, Commit is skipped and the writer's destructor deletes
    // the working file.
    if (counts.written == 0 && !options.writeEmptyList) {
        counts.chunks = 0;
        return counts;  // the working file goes with the writer
    }
    list.Commit();
    return counts;
}

}  // namespace velthorn::prepare
