#include "prepare/FirstPrices.h"

#include "keys/FindNumbers.h"

namespace velthorn::prepare {

std::optional<FirstPrice> FirstPrices::Conflict(const schema::pricelist::ListRow& row,
                                                qint64 rowNumber) {
    // Kind codes hold no control characters (such rows are rejected before), so U+0000 cannot
    // join two different pairs into the same key.
    const QString key = row.kind + QChar(u'\0') + keys::MakeFindNO(row.partNO);
    const auto found = first_.constFind(key);
    if (found == first_.constEnd()) {
        first_.insert(key, {rowNumber, row.price, row.sale});
        return std::nullopt;
    }
    if (found->price == row.price && found->sale == row.sale) return std::nullopt;
    return *found;
}

}  // namespace velthorn::prepare
