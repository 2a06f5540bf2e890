/*
 * Builds the statement texts for the price-list file. It covers reading the chunk numbers, reading
 * a chunk's rows for the transfer or for the checks, and clearing, filling, reading back and
 * reading the second-pass table PriceListAll. Both chunk reads share one form that orders rows by
 * PartNO.
 */
#include "schema/PriceListStatements.h"

#include "schema/BoundStatement.h"

#include "schema/SqlValues.h"
#include "schema/TableNames.h"

namespace velthorn::schema::pricelist {

QString SelectChunkNumbers() {
    return QStringLiteral("Select Count From PriceList_Count Order By Count");
}

QString TransferColumnList() {
    return QStringLiteral(
        "Kind, PartNO, lKind, lAtNO, AKind, AltNO, EName, TName, Model, Import, Price, Sale");
}

QString CheckColumnList() {
    return QStringLiteral(
        "Kind, PartNO, PartNew, FPartNew, lKind, lAtNO, AKind, AltNO, EName, TName, Model, "
        "Import, Price, Sale");
}

// Transfer and check reads both go through here, so they see a chunk's rows in the same PartNO
// order.
QString ChunkInListOrder(const QString& columns, const QString& chunkTable) {
    return "Select " + columns + " From " + chunkTable + " Order By PartNO";
}

QString SelectChunkForTransfer(int16_t chunk) {
    return ChunkInListOrder(TransferColumnList(), Chunk(chunk));
}

QString SelectChunkForCheck(int16_t chunk) {
    return ChunkInListOrder(CheckColumnList(), Chunk(chunk));
}

QString ClearSecondPass() {
    return QStringLiteral("Delete From PriceListAll");
}

QVariantList SecondPassValues(const ListRow& row) {
    QVariantList values;
    for (const QString* text :
         {&row.kind, &row.partNO, &row.partNew, &row.fPartNew, &row.lKind, &row.lAtNO, &row.aKind,
          &row.altNO, &row.eName, &row.tName, &row.model, &row.import}) {
        // The twelve texts go first in table order and the two amounts last; null texts become ''.
        values << (text->isNull() ? QStringLiteral("") : *text);
    }
    values << AmountValue(row.price) << AmountValue(row.sale);
    return values;
}

QString InsertSecondPass(const ListRow& row) {
    QStringList literals;
    for (const QVariant& value : SecondPassValues(row))
        literals << Literal(value, Dialect());
    return "Insert Into PriceListAll Values( " + literals.join(QStringLiteral(", ")) + " )";
}

QString SelectSecondPassReadBack(const QString& kind, const QString& partNO) {
    QString condition;
    // An empty kind leaves out the Kind test, so the number alone is matched.
    if (!kind.isEmpty()) condition = "Kind = " + Quote(kind) + " And ";
    return "Select PartNO From PriceListAll Where " + condition + "PartNO = " + Quote(partNO);
}

QString SelectSecondPassPresence() {
    return QStringLiteral(
        "Select PartNO, lAtNO, AltNO, EName, TName, Model, Price From PriceListAll");
}

QString SelectSecondPassRows() {
    return QStringLiteral(
        "Select Kind, PartNO, EName, TName, Model, Import, Price, Sale From PriceListAll");
}

}  // namespace velthorn::schema::pricelist
