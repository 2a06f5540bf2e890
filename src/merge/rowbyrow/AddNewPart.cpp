// Adding the staged parts: one transaction per staged row, with the record layout of the schema
// version. The sixteen AddNewPart... entry points hand their layout to one routine.
#include <utility>

#include "base/Error.h"
#include "db/Identifiers.h"
#include "keys/BrandRules.h"
#include "keys/FindNumbers.h"
#include "keys/mduDate.h"
#include "merge/ListRows.h"
#include "merge/Rules.h"
#include "merge/rowbyrow/RowByRow.h"
#include "schema/PartRows.h"
#include "schema/ProductStatements.h"
#include "schema/TableNames.h"
#include "schema/Versions.h"
#include "sql/TransactionGuard.h"

namespace velthorn::merge {

using schema::Layout;

// Each entry point only hands its layout to AddNewPartWithLayout, so any change to how parts are
// added belongs there.
int RowByRow::AddNewPartV31(int16_t n) {
    return AddNewPartWithLayout(Layout::V31, n);
}
int RowByRow::AddNewPartV33(int16_t n) {
    return AddNewPartWithLayout(Layout::V33, n);
}
int RowByRow::AddNewPartV34(int16_t n) {
    return AddNewPartWithLayout(Layout::V34, n);
}
int RowByRow::AddNewPartV42(int16_t n) {
    return AddNewPartWithLayout(Layout::V42, n);
}
int RowByRow::AddNewPartV43(int16_t n) {
    return AddNewPartWithLayout(Layout::V43, n);
}
int RowByRow::AddNewPartV45(int16_t n) {
    return AddNewPartWithLayout(Layout::V45, n);
}
int RowByRow::AddNewPartV46(int16_t n) {
    return AddNewPartWithLayout(Layout::V46, n);
}
int RowByRow::AddNewPartP43(int16_t n) {
    return AddNewPartWithLayout(Layout::P43, n);
}
int RowByRow::AddNewPartP44(int16_t n) {
    return AddNewPartWithLayout(Layout::P44, n);
}
int RowByRow::AddNewPartP45(int16_t n) {
    return AddNewPartWithLayout(Layout::P45, n);
}
int RowByRow::AddNewPartP46(int16_t n) {
    return AddNewPartWithLayout(Layout::P46, n);
}
int RowByRow::AddNewPartP48(int16_t n) {
    return AddNewPartWithLayout(Layout::P48, n);
}
int RowByRow::AddNewPartP49(int16_t n) {
    return AddNewPartWithLayout(Layout::P49, n);
}
int RowByRow::AddNewPartP52(int16_t n) {
    return AddNewPartWithLayout(Layout::P52, n);
}
int RowByRow::AddNewPartP61(int16_t n) {
    return AddNewPartWithLayout(Layout::P61, n);
}
int RowByRow::AddNewPartP64(int16_t n) {
    return AddNewPartWithLayout(Layout::P64, n);
}

namespace {
// The entry point of each record layout, beside the layouts (schema/Layouts.h).
constexpr std::pair<Layout, int (RowByRow::*)(int16_t)> kEntryPoints[] = {
    {Layout::V31, &RowByRow::AddNewPartV31}, {Layout::V33, &RowByRow::AddNewPartV33},
    {Layout::V34, &RowByRow::AddNewPartV34}, {Layout::V42, &RowByRow::AddNewPartV42},
    {Layout::V43, &RowByRow::AddNewPartV43}, {Layout::V45, &RowByRow::AddNewPartV45},
    {Layout::V46, &RowByRow::AddNewPartV46}, {Layout::P43, &RowByRow::AddNewPartP43},
    {Layout::P44, &RowByRow::AddNewPartP44}, {Layout::P45, &RowByRow::AddNewPartP45},
    {Layout::P46, &RowByRow::AddNewPartP46}, {Layout::P48, &RowByRow::AddNewPartP48},
    {Layout::P49, &RowByRow::AddNewPartP49}, {Layout::P52, &RowByRow::AddNewPartP52},
    {Layout::P61, &RowByRow::AddNewPartP61}, {Layout::P64, &RowByRow::AddNewPartP64},
};

// One staged row as read (texts trimmed, amounts exact), with its number and kind code also as
// stored, for a row that other software wrote with blanks around them.
struct Staged : schema::pricelist::ListRow {
    // Kept untrimmed, as the raw fields hold them, so the staged row can still be deleted when its
    // trimmed values match nothing.
    QString storedKind, storedPartNO;
};

Staged ReadStaged(const sql::Recordset& rows) {
    Staged staged;
    // The base part is overwritten with the row as ReadListRow reads PriceList's transfer columns.
    static_cast<schema::pricelist::ListRow&>(staged) =
        ReadListRow(rows, ListColumns::Transfer, QStringLiteral("PriceList"));
    staged.storedKind = rows.Field(QStringLiteral("Kind")).raw().toString();
    staged.storedPartNO = rows.Field(QStringLiteral("PartNO")).raw().toString();
    return staged;
}
}  // namespace

int RowByRow::AddNewPart(int16_t n) {
    namespace product = schema::product;
    // An unknown version adds no parts, but the placeholder repair below still runs.
    const schema::VersionInfo* version = schema::FindVersion(ctx_.strVersion);
    if (version) {
        // Each layout appears once in the table, so at most one entry point runs; its return value
        // is not used.
        for (const auto& [layout, entryPoint] : kEntryPoints) {
            if (layout == version->layout) (this->*entryPoint)(n);
        }
    }
    // Placeholder repair: no group row for part 0, exactly one alternate-price row 0.
    sql::Connection& cnData = *ctx_.cnData;
    // After the adding, the brand is left with no group row for part 0 and a single
    // alternate-price placeholder, which has a sale column only where the version has altSale.
    ExecuteSql(cnData, product::DeleteGroupRows(ctx_.lngBrandID, 0));
    ExecuteSql(cnData, product::DeleteAltPlaceholder(ctx_.lngBrandID));
    ExecuteSql(cnData,
               product::InsertAltPlaceholder(ctx_.lngBrandID, version && version->altSale()));
    return 0;
}

int32_t RowByRow::NextID(const QString& name) {
    // A failed allocation comes back as 0, with its reason left in nextIdFailure_ for
    // nextIdFailure() to read.
    return db::NextID(ctx_.statements, *ctx_.cnData, *ctx_.rsData, name, &nextIdFailure_);
}

int RowByRow::AddNewPartWithLayout(Layout layout, int16_t n) {
    namespace product = schema::product;
    const schema::LayoutInfo& info = schema::GetLayout(layout);
    const int32_t b = ctx_.lngBrandID;

    // renewData comes first, because cnData, rsList and rsData are taken from ctx_ only after it.
    ctx_.renewData();
    sql::Connection& cnData = *ctx_.cnData;
    sql::Recordset& rsList = *ctx_.rsList;
    sql::Recordset& rsData = *ctx_.rsData;
    // Only layout V46 gets a date stamp, which is today's Thai date text turned into a number;
    // every other layout gets 0.
    const int32_t stamp =
        layout == Layout::V46 ? mduDate::DateTextToLong(mduDate::ThaiDateText(ctx_.today())) : 0;

    int32_t counter = 0;
    OpenSql(rsList, cnData, product::SelectStagedNumbers(b));
    // The count is taken once and used only for progress; the loop ends when no staged rows are
    // left, not when it reaches this total.
    const int32_t total = rsList.RecordCount();
    rsList.Close();

    for (;;) {
        // Staged rows are consumed one per transaction: the first row of the query, again and
        // again, until the brand has none left.
        OpenSql(rsList, cnData, product::SelectStagedRows(b));
        if (rsList.isEOF()) {
            rsList.Close();
            return 0;
        }
        // The row is read in full and the recordset closed before any lookup or write reuses the
        // connection.
        const Staged row = ReadStaged(rsList);
        rsList.Close();

        // A new part's row values: Rules.h (the bulk engine's: NewPartsPlan.cpp).
        schema::PartRowValues values = NewPartValues(row, info, b, stamp);

        // Pump gives the progress display a turn for every staged row.
        ctx_.progress.Pump();
        ++counter;
        ShowChunkProgress(Stage::AddingNew, n, counter, total);
        ctx_.progress.ShowPart(
            PartLine(row.kind, row.partNO, values.tName, row.model, QStringLiteral("   ")));

        // Everything from the lookups to the removal of the staged row happens inside this
        // transaction.
        sql::TransactionGuard transaction(cnData);
        // Finds the slot's part, or inserts it: the part row and its alternate-price row.
        const auto resolve = [&](schema::SlotRole role, const QString& kind,
                                 const QString& number) -> int32_t {
            // The lookup key of a slot: Rules.h.
            const LookupKey slot = SlotKey(info, role, kind, number);
            // An existing part is taken as the first row the lookup returns; only a miss allocates
            // an identifier.
            OpenSql(rsData, cnData, product::SelectPartID(b, {slot.kind, slot.byFind, slot.value}));
            if (!rsData.isEOF()) {
                const int32_t found = rsData.Field(QStringLiteral("PartID")).int32();
                rsData.Close();
                return found;
            }
            rsData.Close();
            const QString series = schema::PartSeries(b);
            const int32_t id = NextID(series);
            // The exception leaves the loop and the routine before the staged row is removed, so
            // the run stops at this row.
            if (id == 0) {
                // A part row never gets identifier 0: the row is rolled back instead.
                throw VelthornError(QStringLiteral("no identifier could be allocated in the "
                                                   "series %1 for part '%2': %3")
                                        .arg(series, FullNumber(kind, number), nextIdFailure()));
            }
            // values is captured by reference, so each slot overwrites role, identifier, kind,
            // number, find and full number, while the names and prices from the staged row stay
            // shared.
            values.role = role;
            values.id = id;
            values.kind = kind;
            values.number = number;
            values.find = info.compactFind
                              ? keys::MakeFindNO(number)
                              : keys::MakeBrandFindNO(ctx_.strBrand, number, ctx_.strVersion);
            values.full = FullNumber(kind, number);
            ExecuteSql(cnData, product::InsertPartRow(
                                   b, schema::RenderPartRow(info, values, cnData.dialect())));
            // The alternate-price row carries the staged row's price, and its sale where the
            // layout has one, whichever slot is being added.
            ExecuteSql(cnData,
                       info.altSale
                           ? product::InsertAltRowWithSale(b, id, kind, number, row.price, row.sale)
                           : product::InsertAltRow(b, id, kind, number, row.price));
            ++(role == schema::SlotRole::Own           ? ctx_.counts.insertedOwn
               : role == schema::SlotRole::Replacement ? ctx_.counts.insertedReplacement
                                                       : ctx_.counts.insertedAlternate);
            return id;
        };

        // The own slot is always resolved. The replacement and alternate are resolved only where
        // SlotCounts accepts them against the part's number; a skipped slot stays 0.
        const int32_t own = resolve(schema::SlotRole::Own, row.kind, row.partNO);
        int32_t replacement = 0;
        if (SlotCounts(row.lAtNO, row.partNO)) {
            replacement = resolve(schema::SlotRole::Replacement, row.lKind, row.lAtNO);
        }
        int32_t alternate = 0;
        if (SlotCounts(row.altNO, row.partNO)) {
            alternate = resolve(schema::SlotRole::Alternate, row.aKind, row.altNO);
        }

        // A part with a replacement or alternate has its group and factory links rewritten by
        // CopyAltAndFactory; any other part only gains one group row without alternate.
        if (replacement != 0 || alternate != 0) {
            CopyAltAndFactory(own, replacement, alternate);
        } else {
            ExecuteSql(cnData, product::InsertGroupRow(b, own, 0));
        }

        qint64 removed = 0;
        // The first deletion uses the trimmed kind and number; removed receives the number of rows
        // it deleted.
        ExecuteSql(cnData, product::DeleteStagedRow(b, row.kind, row.partNO), &removed);
        if (removed == 0) {
            // Written by other software with blanks around its number: removed as stored, so
            // that the loop never takes the same row again.
            ExecuteSql(cnData, product::DeleteStagedRow(b, row.storedKind, row.storedPartNO),
                       &removed);
            // With neither form matching, the next query would return this same row; raising ends
            // the run instead, before Commit.
            if (removed == 0) {
                throw VelthornError(
                    QStringLiteral("the staged part '%1' cannot be removed from table PriceList")
                        .arg(FullNumber(row.kind, row.partNO)));
            }
        }
        // Commit comes only after the staged row is removed, so the row's parts and its removal
        // are committed together.
        transaction.Commit();
    }
}

}  // namespace velthorn::merge
