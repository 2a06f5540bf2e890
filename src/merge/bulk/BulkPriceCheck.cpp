// The checks of the bulk engine: a chunk's rows are staged once, and one statement reads the
// stored prices of every row's part (its first row); the difference rule is applied to them as
// they are read, exactly as the amounts go.
#include <optional>

#include "base/Error.h"
#include "keys/FindNumbers.h"
#include "merge/ChangeReport.h"
#include "merge/ListRows.h"
#include "merge/bulk/Bulk.h"
#include "schema/BoundStatement.h"
#include "schema/BulkStatements.h"
#include "schema/PriceListStatements.h"
#include "schema/TableNames.h"
#include "schema/Versions.h"
#include "sql/Recordset.h"

namespace velthorn::merge {

namespace bulk = schema::bulk;

// Found is non-null only when the lookup matched a part; then the stored price and sale are read,
// otherwise both keep their defaults. DifferenceOf decides from found, those amounts and the list
// row, so a row whose part is missing is decided there too.
StoredPrices Bulk::StoredPricesOf(sql::Recordset& stored, const schema::pricelist::ListRow& row) {
    StoredPrices prices;
    const bool found = !stored.Field(QStringLiteral("Found")).isNull();
    if (found) {
        prices.price = stored.Field(QStringLiteral("StoredPrice")).currency();
        prices.sale = stored.Field(QStringLiteral("StoredSale")).currency();
    }
    prices.difference = DifferenceOf(found, prices, row);
    return prices;
}

// Each chunk is first offered to the attached path, and when that returns false the chunk is read
// through the price list connection instead. Either way afterChunk runs once per chunk, after that
// chunk's differences were handed on.
void Bulk::CheckListRows(const OnDifference& onDifference,
                         const std::function<void()>& afterChunk) {
    namespace pl = schema::pricelist;
    const schema::VersionInfo& version = ctx_.Version();
    const bool byFind = version.searchByFindNumber();
    AttachedList list(ctx_, attachList_);
    ForEachChunk([&](int16_t n) {
        if (list.active() && CheckChunkAttached(n, list, onDifference)) {
            afterChunk();
            return;
        }
        const schema::Dialect& dialect = dialect_;
        sql::Connection& cnData = *ctx_.cnData;
        sql::Recordset& rsList = *ctx_.rsList;
        // The work table is dropped and made anew for each chunk taking this path, so it holds no
        // numbers from an earlier chunk.
        ExecuteSql(cnData, bulk::DropWork(dialect, "vt_check"));
        ExecuteSql(cnData, bulk::CreateWork(dialect, "vt_check", bulk::CheckColumns()));

        OpenSql(rsList, *ctx_.cnPriceList, pl::SelectChunkForCheck(n));
        const int32_t total = rsList.RecordCount();
        const QString table = schema::Chunk(n);
        // A batch of the chunk's rows is held here while the numbers alone are staged and looked
        // up at once; the rows that differ are then handed on in list order.
        std::vector<pl::ListRow> batch;
        batch.reserve(static_cast<size_t>(batchRows_));
        int32_t counter = 0;
        // Each batch row is staged as its index, its kind and its number (the find number when
        // searching by find number), with nulls as empty text. A stored row's ord then points back
        // into the batch: ord 2 is batch[2].
        const auto lookUp = [&] {
            // Guards the call after the loop, which finds an empty batch when the chunk is empty
            // or its rows filled the last batch exactly, and keeps batch.back() below valid.
            if (batch.empty()) return;
            ExecuteSql(cnData, bulk::ClearWork(dialect, "vt_check"));
            std::vector<QVariantList> numbers;
            numbers.reserve(batch.size());
            for (size_t k = 0; k < batch.size(); ++k) {
                const pl::ListRow& row = batch[k];
                const QString number = byFind ? keys::MakeFindNO(row.partNO) : row.partNO;
                numbers.push_back({qint64{static_cast<qint64>(k)},
                                   row.kind.isNull() ? QStringLiteral("") : row.kind,
                                   number.isNull() ? QStringLiteral("") : number});
            }
            // Three columns a row: with batchRows_ 1000 and a dialect limit of 300, the numbers go
            // in pieces of 300, 300, 300 and 100.
            InPieces(numbers, static_cast<size_t>(RowsPerInsert(3)),
                     [&](const std::vector<QVariantList>& piece) {
                         cnData.Execute(schema::InsertValues(dialect.Work("vt_check"), piece));
                     });
            sql::Recordset stored;
            OpenSql(stored, cnData,
                    bulk::SelectStoredForChecks(dialect, ctx_.lngBrandID, version.priceColumns(),
                                                byFind));
            for (; !stored.isEOF(); stored.MoveNext()) {
                const pl::ListRow& row =
                    batch.at(static_cast<size_t>(stored.Field(QStringLiteral("ord")).int32()));
                const StoredPrices prices = StoredPricesOf(stored, row);
                if (prices.difference != Difference::None) onDifference(row, prices);
            }
            stored.Close();
            ShowProgress(Stage::Checking, n, counter, total, batch.back(), QStringLiteral("  "));
            batch.clear();
        };
        std::optional<VelthornError> bad;
        while (!rsList.isEOF()) {
            try {
                // counter + 1 is the row's 1-based place in the chunk.
                batch.push_back(ReadListRow(rsList, ListColumns::Check, table, counter + 1));
            } catch (const VelthornError& error) {
                bad = error;  // the rows before it are checked first
                break;
            }
            ++counter;
            if (batch.size() == static_cast<size_t>(batchRows_)) lookUp();
            rsList.MoveNext();
        }
        rsList.Close();
        lookUp();
        afterChunk();
        // The read error is rethrown only after the rows before it were looked up and afterChunk
        // ran, so their differences are not lost.
        if (bad) throw *bad;
    });
    list.Finish();
}

void Bulk::CheckPrices() {
    namespace pl = schema::pricelist;
    ctx_.progress.Show(Stage::CheckingStart);
    ctx_.progress.Pump();
    sql::Connection& cnPriceList = *ctx_.cnPriceList;
    ExecuteSql(cnPriceList, pl::ClearSecondPass());
    // Several rows to an insert where the price list is an embedded file; one each in an Access
    // file, whose driver takes no multi-row insert.
    const schema::Dialect& listDialect = cnPriceList.dialect();
    // Differing rows gather here and go to PriceListAll in inserts sized by the list dialect's
    // limit for 14 columns, capped at batchRows_.
    RowBatch secondPass(
        listDialect.multiRowInserts() ? std::min(listDialect.RowsPerInsert(14), batchRows_) : 1,
        [&](const std::vector<QVariantList>& rows) {
            cnPriceList.Execute(schema::InsertValues(QStringLiteral("PriceListAll"), rows));
        });
    CheckListRows(
        [&](const pl::ListRow& row, const StoredPrices&) {
            ++ctx_.counts.secondPassRows;
            secondPass.Add(pl::SecondPassValues(row));
        },
        [&] { secondPass.Flush(); });
    ctx_.progress.Pump();
    ctx_.progress.Show(Stage::CheckingDone);
}

void Bulk::ComparePrices() {
    ctx_.progress.Show(Stage::CheckingStart);
    ctx_.progress.Pump();
    StartReport();
    // Each differing row becomes a report line with its stored amounts; nothing is held between
    // chunks, so afterChunk is empty.
    CheckListRows([&](const schema::pricelist::ListRow& row,
                      const StoredPrices& stored) { AddReportLine(row, stored); },
                  [] {});
    ctx_.progress.Pump();
    ctx_.progress.Show(Stage::CheckingDone);
}

}  // namespace velthorn::merge
