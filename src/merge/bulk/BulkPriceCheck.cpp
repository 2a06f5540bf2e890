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
    OpenSql(*rsList, *cnPriceList, pl::SelectChunkNumbers());
    if (rsList->isEOF()) {
        rsList->Close();
        return;
    }
    ReadChunkList();
    for (int32_t i = 0; i < lngChunkCount; ++i) {
        const int16_t n = intChunk[static_cast<size_t>(i)];
        if (renewPerChunk) RenewDataConnection();
        const bulk::Dialect& dialect = *bulk_;
        ExecuteSql(*cnData, bulk::DropWork(dialect, "vt_check"));
        ExecuteSql(*cnData, bulk::CreateWork(dialect, "vt_check", bulk::CheckColumns()));

        OpenSql(*rsList, *cnPriceList, pl::SelectChunkForCheck(n));
        const int32_t total = rsList->RecordCount();
        const QString table = schema::Chunk(n);
        const QString stage = texts::kChecking + strBrand + QStringLiteral("_") +
                              QString::number(n) + QStringLiteral("  ");
        merge::RowBatch rows(dialect.RowsPerInsert(static_cast<int>(bulk::CheckColumns().size())),
                             [this, &dialect](const std::vector<QStringList>& batch) {
                                 ExecuteSql(*cnData,
                                            bulk::InsertRows(dialect.Work("vt_check"), batch));
                             });
        int32_t counter = 0;
        std::optional<VelthornError> bad;
        pl::ListRow row;
        const auto progress = [&] {
            view_.SetText(Control::txtQTY, stage + QString::number(merge::Percent(counter, total)) +
                                               texts::kPercent);
            view_.SetText(Control::txtPartNO, merge::PartLine(row.kind, row.partNO, row.tName,
                                                              row.model, QStringLiteral("  ")));
            view_.DoEvents();
        };
        while (!rsList->isEOF()) {
            try {
                row = merge::ReadListRow(*rsList, merge::ListColumns::Check, table, counter + 1);
            } catch (const VelthornError& error) {
                bad = error;  // the rows before it are checked first
                break;
            }
            ++counter;
            QStringList values = {Num(counter)};
            values << pl::SecondPassValues(row);
            values << Quote(byFind ? keys::MakeFindNO(row.partNO) : QString());
            rows.Add(values);
            if (counter % merge::kBulkBatchRows == 0) progress();
            rsList->MoveNext();
        }
        rsList->Close();
        rows.Flush();
        if (counter % merge::kBulkBatchRows != 0) progress();

        sql::Recordset stored;
        OpenSql(stored, *cnData,
                bulk::SelectStoredForChecks(dialect, lngBrandID, version.priceColumns(), byFind));
        for (; !stored.isEOF(); stored.MoveNext()) {
            const pl::ListRow checked =
                merge::ReadListRow(stored, merge::ListColumns::Check, table);
            StoredPrices prices;
            const bool found = !stored.Field(QStringLiteral("Found")).isNull();
            if (found) {
                prices.price = stored.Field(QStringLiteral("StoredPrice")).currency();
                prices.sale = stored.Field(QStringLiteral("StoredSale")).currency();
            }
            prices.difference = merge::DifferenceOf(found, prices, checked);
            if (prices.difference != merge::Difference::None) onDifference(checked, prices);
        }
        stored.Close();
        afterChunk();
        if (bad) throw *bad;
    }
}

void frmCorvatel::BulkCheckPrices() {
    namespace pl = schema::pricelist;
    view_.SetText(Control::txtQTY, texts::kCheckingStart + strBrand);
    view_.DoEvents();
    ExecuteSql(*cnPriceList, pl::ClearSecondPass());
    // Several rows to an insert where the price list is an embedded file; one each in an Access
    // file, whose driver takes no multi-row insert.
    const bool severalRows = cnPriceList->dbmsName() == QLatin1String("SQLite");
    merge::RowBatch secondPass(severalRows ? schema::bulk::Dialect{}.RowsPerInsert(14) : 1,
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
