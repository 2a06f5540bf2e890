#pragma once
// Every statement the tool sends to the price-list file, one builder per statement form.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>

#include "schema/Currency.h"

namespace velthorn::schema::pricelist {

// The fourteen list columns of a chunk table and of PriceListAll, in table order.
struct ListRow {
    QString kind, partNO, partNew, fPartNew, lKind, lAtNO, aKind, altNO, eName, tName, model,
        import;
    Currency price, sale;
};

QString SelectChunkNumbers();
// The columns the transfer reads of a chunk (twelve) and the checks (all fourteen), in the
// order they select them.
QString TransferColumnList();
QString CheckColumnList();
// A chunk table's rows in the order every pass reads them (the same order wherever the table
// is reached from: its file's own connection, or another that attached it).
QString ChunkInListOrder(const QString& columns, const QString& chunkTable);
QString SelectChunkForTransfer(int16_t chunk);
QString SelectChunkForCheck(int16_t chunk);
QString ClearSecondPass();
// The fourteen values of a row as a second-pass row carries them, in table order.
QVariantList SecondPassValues(const ListRow& row);
QString InsertSecondPass(const ListRow& row);
QString SelectSecondPassReadBack(const QString& kind, const QString& partNO);
QString SelectSecondPassPresence();
QString SelectSecondPassRows();

}  // namespace velthorn::schema::pricelist
