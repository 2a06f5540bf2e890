#pragma once
// Per-brand tables are a fixed stem followed by the brand's identifier in decimal (Pta5, AltG5).
#include <QString>
#include <QStringList>
#include <cstdint>

namespace velthorn::schema {

inline QString Pta(int32_t brandId) {
    return QStringLiteral("Pta") + QString::number(brandId);
}
inline QString Alt(int32_t brandId) {
    return QStringLiteral("Alt") + QString::number(brandId);
}
inline QString AltG(int32_t brandId) {
    return QStringLiteral("AltG") + QString::number(brandId);
}
inline QString FacD(int32_t brandId) {
    return QStringLiteral("FacD") + QString::number(brandId);
}
// The identifier series of the brand's part table has the table's name.
inline QString PartSeries(int32_t brandId) {
    return Pta(brandId);
}
// Every product table an update run for the brand may write: the brand's four, the identifier
// counter and pool, the staged and work lists, and the rows parts share across brands.
inline QStringList TablesARunWrites(int32_t brandId) {
    return {Pta(brandId),
            Alt(brandId),
            AltG(brandId),
            FacD(brandId),
            QStringLiteral("LastID"),
            QStringLiteral("OldID"),
            QStringLiteral("PriceList"),
            QStringLiteral("AltGX"),
            QStringLiteral("MovementStock"),
            QStringLiteral("SPG"),
            QStringLiteral("Price"),
            QStringLiteral("Sale")};
}
inline QString Chunk(int16_t n) {
    return QStringLiteral("PriceList_") + QString::number(n);
}

}  // namespace velthorn::schema
