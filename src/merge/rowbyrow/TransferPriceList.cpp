// The two transfer passes: every chunk of the price list, then the rows of PriceListAll.
#include "merge/ListRows.h"
#include "merge/Rules.h"
#include "merge/rowbyrow/RowByRow.h"
#include "schema/PriceListStatements.h"
#include "schema/ProductStatements.h"
#include "schema/TableNames.h"
#include "sql/TransactionGuard.h"

namespace velthorn::merge {

namespace {
const QString kThreeBlanks = QStringLiteral("   ");
}  // namespace

// For each chunk, the brand's staged rows are deleted, each list row is merged through UpdatePart,
// and AddNewPart(n) then inserts that chunk's staged new parts. Clearing per chunk keeps
// AddNewPart(n) from seeing parts staged by earlier chunks.
void RowByRow::TransferPriceList() {
    ctx_.progress.Show(Stage::Transferring);
    ctx_.progress.Pump();
    ForEachChunk([&](int16_t n) {
        ctx_.renewData();
        sql::Connection& cnData = *ctx_.cnData;
        sql::Recordset& rsList = *ctx_.rsList;
        ExecuteSql(cnData, schema::product::DeleteStaged(ctx_.lngBrandID));

        OpenSql(rsList, *ctx_.cnPriceList, schema::pricelist::SelectChunkForTransfer(n));
        const int32_t total = rsList.RecordCount();
        int32_t counter = 0;
        const QString table = schema::Chunk(n);
        while (!rsList.isEOF()) {
            schema::pricelist::ListRow row =
                ReadListRow(rsList, ListColumns::Transfer, table, counter + 1);
            // A sale price of zero units falls back to the list price. For example, price 120.00
            // with sale 0 becomes sale 120.00. The second pass below has no such fallback.
            if (row.sale.units() == 0) row.sale = row.price;
            ++counter;
            ++ctx_.counts.listRows;
            ShowChunkProgress(Stage::ChangingPrices, n, counter, total);
            ctx_.progress.ShowPart(
                PartLine(row.kind, row.partNO, row.tName, row.model, kThreeBlanks));
            ctx_.progress.Pump();
            // The own number, the replacement and the alternate of one list row are written
            // together or not at all.
            sql::TransactionGuard transaction(cnData);
            // The own number carries its replacement and alternate numbers. The two extra calls
            // below pass them as parts in their own right, with those link fields blank.
            UpdatePart(row.kind, row.partNO, row.lKind, row.lAtNO, row.aKind, row.altNO, row.eName,
                       row.tName, row.model, row.import, row.price, row.sale);
            // Which slots count: Rules.h (the bulk engine's rendering: BulkTransfer.cpp).
            if (SlotCounts(row.lAtNO, row.partNO)) {
                // The replacement number is merged under its own kind, taking the row's names,
                // model, import flag and prices.
                UpdatePart(row.lKind, row.lAtNO, QString(), QString(), QString(), QString(),
                           row.eName, row.tName, row.model, row.import, row.price, row.sale);
            }
            if (SlotCounts(row.altNO, row.partNO)) {
                UpdatePart(row.aKind, row.altNO, QString(), QString(), QString(), QString(),
                           row.eName, row.tName, row.model, row.import, row.price, row.sale);
            }
            // The commit comes only after all three UpdatePart calls, so a failure in one leaves
            // none of the row's writes.
            transaction.Commit();
            rsList.MoveNext();
        }
        rsList.Close();
        // New parts are added only once the chunk's list rows are closed and every row has been
        // merged or staged.
        AddNewPart(n);
        ctx_.progress.Show(Stage::AddingNewDone);
    });
}

// Makes a single pass over the rows gathered by CheckPrices. Progress shows chunk 0, and
// AddNewPart(0) inserts whatever was staged.
void RowByRow::TransferPriceListAll() {
    ctx_.progress.Show(Stage::Transferring);
    ctx_.progress.Pump();
    sql::Connection& cnData = *ctx_.cnData;
    sql::Recordset& rsList = *ctx_.rsList;
    // Staged rows are cleared once, before the pass, rather than per chunk.
    ExecuteSql(cnData, schema::product::DeleteStaged(ctx_.lngBrandID));

    OpenSql(rsList, *ctx_.cnPriceList, schema::pricelist::SelectSecondPassRows());
    const int32_t total = rsList.RecordCount();
    int32_t counter = 0;
    while (!rsList.isEOF()) {
        // The sale price is taken as listed, 0 included.
        const schema::pricelist::ListRow row = ReadListRow(
            rsList, ListColumns::SecondPass, QStringLiteral("PriceListAll"), counter + 1);
        ++counter;
        ShowChunkProgress(Stage::ChangingPricesAll, 0, counter, total);
        ctx_.progress.ShowPart(PartLine(row.kind, row.partNO, row.tName, row.model, kThreeBlanks));
        ctx_.progress.Pump();
        sql::TransactionGuard transaction(cnData);
        // Only the own number is merged; replacement and alternate fields are passed blank.
        UpdatePart(row.kind, row.partNO, QString(), QString(), QString(), QString(), row.eName,
                   row.tName, row.model, row.import, row.price, row.sale);
        transaction.Commit();
        rsList.MoveNext();
    }
    rsList.Close();
    AddNewPart(0);
    ctx_.progress.Show(Stage::AddingNewDone);
}

}  // namespace velthorn::merge
