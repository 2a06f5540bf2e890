// The price check against the list, and the change report of what still differs.
#include "keys/FindNumbers.h"
#include "merge/ChangeReport.h"
#include "merge/ListRows.h"
#include "merge/rowbyrow/RowByRow.h"
#include "schema/PriceListStatements.h"
#include "schema/ProductStatements.h"
#include "schema/TableNames.h"
#include "schema/Versions.h"

namespace velthorn::merge {

// Opens each chunk's list rows on the price-list connection and looks every row up among the
// brand's stored parts, reading the version's price and sale columns. DifferenceOf judges the row
// from whether a stored part was found and from the prices read. When renewPerChunk is true, the
// data connection is renewed before each chunk.
void RowByRow::CheckListRows(bool renewPerChunk,
                             const std::function<void(const schema::pricelist::ListRow&,
                                                      const StoredPrices&)>& onDifference) {
    namespace pl = schema::pricelist;
    const schema::VersionInfo& version = ctx_.Version();
    // With byFind the lookup key is the find number made from the listed part number; otherwise
    // the part number is used as listed.
    const bool byFind = version.searchByFindNumber();
    const schema::PriceColumns prices = version.priceColumns();
    ForEachChunk([&](int16_t n) {
        if (renewPerChunk) ctx_.renewData();
        sql::Recordset& rsList = *ctx_.rsList;
        sql::Recordset& rsData = *ctx_.rsData;
        OpenSql(rsList, *ctx_.cnPriceList, pl::SelectChunkForCheck(n));
        // The record count feeds only the progress display, as the total beside the counter.
        const int32_t total = rsList.RecordCount();
        const QString table = schema::Chunk(n);
        int32_t counter = 0;
        while (!rsList.isEOF()) {
            // The row number handed to ReadListRow is 1-based: the first row gets 1, before
            // counter is raised to 1.
            const pl::ListRow row = ReadListRow(rsList, ListColumns::Check, table, counter + 1);
            ++counter;
            ShowChunkProgress(Stage::Checking, n, counter, total);
            ctx_.progress.ShowPart(
                PartLine(row.kind, row.partNO, row.tName, row.model, QStringLiteral("  ")));
            ctx_.progress.Pump();

            const schema::product::PartKey key{row.kind, byFind,
                                               byFind ? keys::MakeFindNO(row.partNO) : row.partNO};
            OpenSql(rsData, *ctx_.cnData,
                    schema::product::SelectStoredPrices(ctx_.lngBrandID, prices, key));
            StoredPrices stored;
            // With no stored part, stored keeps its default prices, and found=false lets
            // DifferenceOf tell this case apart.
            const bool found = !rsData.isEOF();
            if (found) {
                stored.price = rsData.Field(prices.price).currency();
                stored.sale = rsData.Field(prices.sale).currency();
            }
            // rsData is reopened for every row, so it must be closed before the next lookup.
            rsData.Close();
            stored.difference = DifferenceOf(found, stored, row);
            if (stored.difference != Difference::None) onDifference(row, stored);
            rsList.MoveNext();
        }
        rsList.Close();
    });
}

// Empties the second-pass table and fills it with every list row whose prices still differ, each
// insert checked by reading it back.
void RowByRow::CheckPrices() {
    namespace pl = schema::pricelist;
    ctx_.progress.Show(Stage::CheckingStart);
    ctx_.progress.Pump();
    sql::Connection& cnPriceList = *ctx_.cnPriceList;
    ExecuteSql(cnPriceList, pl::ClearSecondPass());
    // The same data connection is kept across all chunks here, unlike ComparePrices.
    CheckListRows(false, [&](const pl::ListRow& row, const StoredPrices&) {
        ++ctx_.counts.secondPassRows;
        // Copied for the second pass; the write is read back.
        WriteAndReadBack(
            cnPriceList, [&] { ExecuteSql(cnPriceList, pl::InsertSecondPass(row)); },
            [&] { return pl::SelectSecondPassReadBack(row.kind, row.partNO); },
            [&] { return QStringLiteral("part '%1' of table PriceListAll").arg(row.partNO); });
    });
    ctx_.progress.Pump();
    ctx_.progress.Show(Stage::CheckingDone);
}

void RowByRow::ComparePrices() {
    ctx_.progress.Show(Stage::CheckingStart);
    ctx_.progress.Pump();
    // The report is started before the walk, so each differing row adds exactly one line to it.
    StartReport();
    CheckListRows(true, [&](const schema::pricelist::ListRow& row, const StoredPrices& stored) {
        AddReportLine(row, stored);
    });
    ctx_.progress.Pump();
    ctx_.progress.Show(Stage::CheckingDone);
}

}  // namespace velthorn::merge
