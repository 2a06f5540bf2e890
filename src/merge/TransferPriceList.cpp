// The two transfer passes: every chunk of the price list, then the rows of PriceListAll.
#include "base/Error.h"
#include "form/Texts.h"
#include "form/WorkArrays.h"
#include "form/frmCorvatel.h"
#include "merge/ListRows.h"
#include "schema/PriceListStatements.h"
#include "schema/ProductStatements.h"
#include "schema/TableNames.h"
#include "sql/TransactionGuard.h"

namespace velthorn {

namespace {
const QString kThreeBlanks = QStringLiteral("   ");
const QString kTwoBlanks = QStringLiteral("  ");
}  // namespace

// Fills intChunk from the chunk index already open on rsList and refuses a bad index before any
// chunk is merged. The twice test compares each number only with the one before it.
void frmCorvatel::ReadChunkList() {
    lngChunkCount = ReadRowsInto(*rsList, intChunk, 0, [](const sql::Recordset& rows) {
        return rows.Field(QStringLiteral("Count")).int16();
    });
    // A number that names no chunk table, or a chunk listed twice (merged twice), is refused
    // before anything is written.
    for (int32_t i = 0; i < lngChunkCount; ++i) {
        const int16_t n = intChunk[static_cast<size_t>(i)];
        if (n < 0) {
            throw VelthornError(
                QStringLiteral("PriceList_Count: %1 is not the number of a chunk table").arg(n));
        }
        if (i > 0 && intChunk[static_cast<size_t>(i) - 1] == n) {
            throw VelthornError(QStringLiteral("PriceList_Count lists chunk %1 twice").arg(n));
        }
    }
}

void frmCorvatel::ForEachChunk(const std::function<void(int16_t)>& chunk) {
    // An empty index closes the record set and calls chunk for nothing.
    OpenSql(*rsList, *cnPriceList, schema::pricelist::SelectChunkNumbers());
    if (rsList->isEOF()) {
        rsList->Close();
        return;
    }
    ReadChunkList();
    for (int32_t i = 0; i < lngChunkCount; ++i)
        chunk(intChunk[static_cast<size_t>(i)]);
}

void frmCorvatel::TransferPriceList() {
    view_.SetText(Control::txtQTY, texts::kTransferring + strBrand);
    view_.DoEvents();
    ForEachChunk([&](int16_t n) {
        // Each chunk starts on a fresh cnData with the brand's staged rows cleared, so
        // AddNewPart(n) at its end works only from what this chunk staged.
        RenewDataConnection();
        ExecuteSql(*cnData, schema::product::DeleteStaged(lngBrandID));

        OpenSql(*rsList, *cnPriceList, schema::pricelist::SelectChunkForTransfer(n));
        const int32_t total = rsList->RecordCount();
        int32_t counter = 0;
        const QString table = schema::Chunk(n);
        const QString stage = texts::kChangingPrices + strBrand + QStringLiteral("_") +
                              QString::number(n) + kTwoBlanks;
        while (!rsList->isEOF()) {
            schema::pricelist::ListRow row =
                merge::ReadListRow(*rsList, merge::ListColumns::Transfer, table, counter + 1);
            // In this pass only, a zero sale price is replaced by the price; the second pass keeps
            // 0.
            if (row.sale.units() == 0) row.sale = row.price;
            ++counter;
            ++summary_.listRows;
            // The stage line shows the chunk and the floored share of its rows read so far: for
            // example, 50 of 200 shows 25.
            view_.SetText(Control::txtQTY, stage + QString::number(merge::Percent(counter, total)) +
                                               texts::kPercent);
            view_.SetText(Control::txtPartNO, merge::PartLine(row.kind, row.partNO, row.tName,
                                                              row.model, kThreeBlanks));
            view_.DoEvents();
            // The own number, the replacement and the alternate of one list row are written
            // together or not at all.
            sql::TransactionGuard transaction(*cnData);
            // Only the own number carries the replacement and alternate slots. Each slot's own
            // update is given empty slots, so the updates go no further.
            UpdatePart(row.kind, row.partNO, row.lKind, row.lAtNO, row.aKind, row.altNO, row.eName,
                       row.tName, row.model, row.import, row.price, row.sale);
            // A slot equal to PartNO is skipped, because the call above has already written that
            // part.
            if (!row.lAtNO.isEmpty() && row.lAtNO != row.partNO) {
                UpdatePart(row.lKind, row.lAtNO, QString(), QString(), QString(), QString(),
                           row.eName, row.tName, row.model, row.import, row.price, row.sale);
            }
            if (!row.altNO.isEmpty() && row.altNO != row.partNO) {
                UpdatePart(row.aKind, row.altNO, QString(), QString(), QString(), QString(),
                           row.eName, row.tName, row.model, row.import, row.price, row.sale);
            }
            transaction.Commit();
            rsList->MoveNext();
        }
        rsList->Close();
        // Runs after every row of the chunk is merged and rsList is closed, adding the parts this
        // chunk staged.
        AddNewPart(n);
        view_.SetText(Control::txtQTY, texts::kAddingNew + strBrand + texts::kHundredPercent);
    });
}

void frmCorvatel::TransferPriceListAll() {
    view_.SetText(Control::txtQTY, texts::kTransferring + strBrand);
    view_.DoEvents();
    // The staged rows are cleared once for the whole pass, because PriceListAll is read as one
    // table and AddNewPart(0) adds its new parts together at the end.
    ExecuteSql(*cnData, schema::product::DeleteStaged(lngBrandID));

    OpenSql(*rsList, *cnPriceList, schema::pricelist::SelectSecondPassRows());
    // The total is the row count of PriceListAll, so the percentage covers the whole second pass
    // rather than one chunk.
    const int32_t total = rsList->RecordCount();
    int32_t counter = 0;
    const QString stage = texts::kChangingPrices + strBrand + texts::kAllSuffix;
    while (!rsList->isEOF()) {
        // The sale price is taken as listed, 0 included.
        const schema::pricelist::ListRow row = merge::ReadListRow(
            *rsList, merge::ListColumns::SecondPass, QStringLiteral("PriceListAll"), counter + 1);
        ++counter;
        view_.SetText(Control::txtQTY,
                      stage + QString::number(merge::Percent(counter, total)) + texts::kPercent);
        view_.SetText(Control::txtPartNO,
                      merge::PartLine(row.kind, row.partNO, row.tName, row.model, kThreeBlanks));
        view_.DoEvents();
        // Each row is committed on its own, so rows before a failing one stay written.
        sql::TransactionGuard transaction(*cnData);
        // Only the own number is updated, because the second pass reads no replacement or
        // alternate columns.
        UpdatePart(row.kind, row.partNO, QString(), QString(), QString(), QString(), row.eName,
                   row.tName, row.model, row.import, row.price, row.sale);
        transaction.Commit();
        rsList->MoveNext();
    }
    rsList->Close();
    AddNewPart(0);
    view_.SetText(Control::txtQTY, texts::kAddingNew + strBrand + texts::kHundredPercent);
}

}  // namespace velthorn
