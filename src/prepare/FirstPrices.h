#pragma once
// A part listed twice must not have two prices: the first row of a kind and find number sets its
// price and sale price, later rows that repeat them are kept, rows with others are not.
#include <QHash>
#include <QString>
#include <optional>

#include "schema/PriceListStatements.h"

namespace velthorn::prepare {

struct FirstPrice {
    qint64 row = 0;  // the file's row that set it
    schema::Currency price, sale;
};

class FirstPrices {
  public:
    // The first row's prices when this row's differ from them; otherwise nothing, and the row's
    // prices are noted when it is the first of its part.
    std::optional<FirstPrice> Conflict(const schema::pricelist::ListRow& row, qint64 rowNumber);

  private:
    QHash<QString, FirstPrice> first_;
};

}  // namespace velthorn::prepare
