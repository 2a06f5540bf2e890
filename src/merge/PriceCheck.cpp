// The price check against the list, and the change report of what still differs.
#include "form/Texts.h"
#include "form/frmCorvatel.h"
#include "keys/FindNumbers.h"
#include "merge/ListRows.h"
#include "schema/PriceListStatements.h"
#include "schema/ProductStatements.h"
#include "schema/TableNames.h"
#include "schema/Versions.h"

namespace velthorn {

namespace {

using merge::Difference;
using merge::StoredPrices;

}  // namespace

// Walks every row of every chunk and looks up the stored price pair of its part in the brand's
// tables. It calls onDifference only for a row that is missing or priced differently. The two
// passes differ only in renewPerChunk and the callback.
void frmCorvatel::CheckListRows(bool renewPerChunk,
                                const std::function<void(const schema::pricelist::ListRow&,
                                                         const StoredPrices&)>& onDifference) {
    namespace pl = schema::pricelist;
    const schema::VersionInfo& version = Version();
    // In versions that search by find number, the part is looked up by the find number made from
    // PartNO instead of by PartNO itself.
    const bool byFind = version.searchByFindNumber();
    const schema::PriceColumns prices = version.priceColumns();
    ForEachChunk([&](int16_t n) {
        // ComparePrices passes true, which reopens cnData before each chunk; CheckPrices keeps one
        // connection for the whole pass.
        if (renewPerChunk) RenewDataConnection();
        OpenSql(*rsList, *cnPriceList, pl::SelectChunkForCheck(n));
        const int32_t total = rsList->RecordCount();
        const QString table = schema::Chunk(n);
        const QString stage = texts::kChecking + strBrand + QStringLiteral("_") +
                              QString::number(n) + QStringLiteral("  ");
        int32_t counter = 0;
        while (!rsList->isEOF()) {
            const pl::ListRow row =
                merge::ReadListRow(*rsList, merge::ListColumns::Check, table, counter + 1);
            ++counter;
            view_.SetText(Control::txtQTY, stage + QString::number(merge::Percent(counter, total)) +
                                               texts::kPercent);
            view_.SetText(Control::txtPartNO, merge::PartLine(row.kind, row.partNO, row.tName,
                                                              row.model, QStringLiteral("  ")));
            view_.DoEvents();

            const schema::product::PartKey key{row.kind, byFind,
                                               byFind ? keys::MakeFindNO(row.partNO) : row.partNO};
            OpenSql(*rsData, *cnData, schema::product::SelectStoredPrices(lngBrandID, prices, key));
            StoredPrices stored;
            // An empty result means the part is not stored. Its amounts then stay at their
            // defaults, and DifferenceOf reports Missing without comparing them.
            const bool found = !rsData->isEOF();
            if (found) {
                stored.price = rsData->Field(prices.price).currency();
                stored.sale = rsData->Field(prices.sale).currency();
            }
            rsData->Close();
            stored.difference = merge::DifferenceOf(found, stored, row);
            if (stored.difference != Difference::None) onDifference(row, stored);
            rsList->MoveNext();
        }
        rsList->Close();
    });
}

void frmCorvatel::CheckPrices() {
    namespace pl = schema::pricelist;
    view_.SetText(Control::txtQTY, texts::kCheckingStart + strBrand);
    view_.DoEvents();
    // PriceListAll is emptied first, so afterwards it holds only the rows this check found
    // different, which HasPriceListAll and the second transfer pass read.
    ExecuteSql(*cnPriceList, pl::ClearSecondPass());
    CheckListRows(false, [this](const pl::ListRow& row, const StoredPrices&) {
        ++summary_.secondPassRows;
        // Copied for the second pass; the write is read back.
        WriteAndReadBack(
            *cnPriceList, [&] { ExecuteSql(*cnPriceList, pl::InsertSecondPass(row)); },
            [&] { return pl::SelectSecondPassReadBack(row.kind, row.partNO); },
            [&] { return QStringLiteral("part '%1' of table PriceListAll").arg(row.partNO); });
    });
    view_.DoEvents();
    view_.SetText(Control::txtQTY, texts::kChecking + strBrand + texts::kHundredPercent);
}

void frmCorvatel::WriteReportLine(int reportRow, const schema::pricelist::ListRow& row,
                                  const StoredPrices& stored) {
    // When the row about to be written is the grid's last, one more is added, so a spare row
    // always follows the newest line.
    if (reportRow == view_.GridRows() - 1) view_.GridSetRows(view_.GridRows() + 1);
    const bool missing = stored.difference == Difference::Missing;
    QString code = row.partNO;
    if (!row.kind.isEmpty()) {
        // A missing part shows as "TY - 123" and a differing one as "TY-123"; without a kind code
        // the number stands alone.
        code = row.kind + (missing ? QStringLiteral(" - ") : QStringLiteral("-")) + row.partNO;
    }
    QString oldAmount;
    QString newAmount = row.price.toString();
    // Missing shows no old amount and the listed price; Price shows the stored and listed price;
    // Sale shows the stored and listed sale.
    if (stored.difference == Difference::Price) {
        oldAmount = stored.price.toString();
    } else if (stored.difference == Difference::Sale) {
        oldAmount = stored.sale.toString();
        newAmount = row.sale.toString();
    }
    // Column 1 carries reportRow itself, so lines are numbered 1, 2, 3 in the order the
    // differences are found.
    view_.GridSetText(reportRow, 1, QString::number(reportRow));
    view_.GridSetText(reportRow, 2, missing ? texts::kNewMark : QString());
    view_.GridSetText(reportRow, 3, code);
    view_.GridSetText(reportRow, 4, row.tName);
    view_.GridSetText(reportRow, 5, row.model);
    view_.GridSetText(reportRow, 6, oldAmount);
    view_.GridSetText(reportRow, 7, newAmount);
    view_.DoEvents();
    ++summary_.reportLines;
}

int16_t frmCorvatel::HasPriceListAll() {
    OpenSql(*rsList, *cnPriceList, schema::pricelist::SelectSecondPassPresence());
    const bool empty = rsList->isEOF();
    rsList->Close();
    return empty ? 0 : 1;
}

void frmCorvatel::ComparePrices() {
    view_.SetText(Control::txtQTY, texts::kCheckingStart + strBrand);
    view_.DoEvents();
    // Lines of an earlier comparison are cleared before the numbering restarts at 1.
    ClearDetailLines();
    int reportRow = 1;
    CheckListRows(true, [&](const schema::pricelist::ListRow& row, const StoredPrices& stored) {
        WriteReportLine(reportRow++, row, stored);
    });
    view_.DoEvents();
    view_.SetText(Control::txtQTY, texts::kChecking + strBrand + texts::kHundredPercent);
}

}  // namespace velthorn
