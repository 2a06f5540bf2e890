// The checks of the bulk engine: a chunk's rows are staged once, and one statement reads the
// stored prices of every row's part (its first row); the difference rule is applied to them as
// they are read, exactly as the amounts go.
#include "base/Error.h"
#include "form/Texts.h"
#include "form/frmCorvatel.h"
#include "keys/FindNumbers.h"
#include "merge/ListRows.h"
#include "merge/bulk/BulkEngine.h"
#include "schema/PriceListStatements.h"
#include "schema/SqlValues.h"
#include "schema/TableNames.h"
#include "schema/Versions.h"
#include "sql/Recordset.h"

namespace velthorn {

namespace bulk = schema::bulk;
using merge::StoredPrices;
using schema::Amount;
using schema::Num;
using schema::Quote;

void frmCorvatel::BulkCheckListRows(
    bool renewPerChunk,
    const std::function<void(const schema::pricelist::ListRow&, const StoredPrices&)>& onDifference,
    const std::function<void()>& afterChunk) {
    namespace pl = schema::pricelist;
    const schema::VersionInfo& version = Version();
    const bool byFind = version.searchByFindNumber();
    ForEachChunk([&](int16_t n) {
        if (renewPerChunk) RenewDataConnection();
        const schema::Dialect& dialect = *bulk_;
        ExecuteSql(*cnData, bulk::DropWork(dialect, "vt_check"));
        ExecuteSql(*cnData, bulk::CreateWork(dialect, "vt_check", bulk::CheckColumns()));

        OpenSql(*rsList, *cnPriceList, pl::SelectChunkForCheck(n));
        const int32_t total = rsList->RecordCount();
        const QString table = schema::Chunk(n);
        const QString stage = texts::kChecking + strBrand + QStringLiteral("_") +
                              QString::number(n) + QStringLiteral("  ");
        // A batch of the chunk's rows is held here while the numbers alone are staged and looked
        // up at once; the rows that differ are then handed on in list order.
        std::vector<pl::ListRow> batch;
        batch.reserve(merge::kBulkBatchRows);
        int32_t counter = 0;
        const auto lookUp = [&] {
            if (batch.empty()) return;
            ExecuteSql(*cnData, bulk::ClearWork(dialect, "vt_check"));
            std::vector<QStringList> numbers;
            numbers.reserve(batch.size());
            for (size_t k = 0; k < batch.size(); ++k) {
                const pl::ListRow& row = batch[k];
                numbers.push_back({Num(static_cast<int64_t>(k)), Quote(row.kind),
                                   Quote(byFind ? keys::MakeFindNO(row.partNO) : row.partNO)});
            }
            merge::InPieces(numbers, static_cast<size_t>(dialect.RowsPerInsert(3)),
                            [&](const std::vector<QStringList>& piece) {
                                ExecuteSql(*cnData,
                                           bulk::InsertRows(dialect.Work("vt_check"), piece));
                            });
            sql::Recordset stored;
            OpenSql(
                stored, *cnData,
                bulk::SelectStoredForChecks(dialect, lngBrandID, version.priceColumns(), byFind));
            for (; !stored.isEOF(); stored.MoveNext()) {
                const pl::ListRow& row =
                    batch.at(static_cast<size_t>(stored.Field(QStringLiteral("ord")).int32()));
                StoredPrices prices;
                const bool found = !stored.Field(QStringLiteral("Found")).isNull();
                if (found) {
                    prices.price = stored.Field(QStringLiteral("StoredPrice")).currency();
                    prices.sale = stored.Field(QStringLiteral("StoredSale")).currency();
                }
                prices.difference = merge::DifferenceOf(found, prices, row);
                if (prices.difference != merge::Difference::None) onDifference(row, prices);
            }
            stored.Close();
            BulkShowProgress(stage, counter, total, batch.back(), QStringLiteral("  "));
            batch.clear();
        };
        std::optional<VelthornError> bad;
        while (!rsList->isEOF()) {
            try {
                batch.push_back(
                    merge::ReadListRow(*rsList, merge::ListColumns::Check, table, counter + 1));
            } catch (const VelthornError& error) {
                bad = error;  // the rows before it are checked first
                break;
            }
            ++counter;
            if (batch.size() == static_cast<size_t>(merge::kBulkBatchRows)) lookUp();
            rsList->MoveNext();
        }
        rsList->Close();
        lookUp();
        afterChunk();
        if (bad) throw *bad;
    });
}

void frmCorvatel::BulkCheckPrices() {
    namespace pl = schema::pricelist;
    view_.SetText(Control::txtQTY, texts::kCheckingStart + strBrand);
    view_.DoEvents();
    ExecuteSql(*cnPriceList, pl::ClearSecondPass());
    // Several rows to an insert where the price list is an embedded file; one each in an Access
    // file, whose driver takes no multi-row insert.
    const schema::Dialect& listDialect = cnPriceList->dialect();
    merge::RowBatch secondPass(listDialect.multiRowInserts() ? listDialect.RowsPerInsert(14) : 1,
                               [this](const std::vector<QStringList>& rows) {
                                   ExecuteSql(*cnPriceList, bulk::InsertSecondPassRows(rows));
                               });
    BulkCheckListRows(
        false,
        [&](const pl::ListRow& row, const StoredPrices&) {
            ++summary_.secondPassRows;
            secondPass.Add(pl::SecondPassValues(row));
        },
        [&] { secondPass.Flush(); });
    view_.DoEvents();
    view_.SetText(Control::txtQTY, texts::kChecking + strBrand + texts::kHundredPercent);
}

void frmCorvatel::BulkComparePrices() {
    view_.SetText(Control::txtQTY, texts::kCheckingStart + strBrand);
    view_.DoEvents();
    ClearDetailLines();
    int reportRow = 1;
    BulkCheckListRows(
        true,
        [&](const schema::pricelist::ListRow& row, const StoredPrices& stored) {
            WriteReportLine(reportRow++, row, stored);
        },
        [] {});
    view_.DoEvents();
    view_.SetText(Control::txtQTY, texts::kChecking + strBrand + texts::kHundredPercent);
}

}  // namespace velthorn
