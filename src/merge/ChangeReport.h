#pragma once
// The change report as data: the engines make its lines, the window's grid shows them as they
// come, and the report files are written from them.
#include <QString>
#include <optional>
#include <vector>

#include "merge/ListRows.h"
#include "schema/Currency.h"
#include "schema/PriceListStatements.h"

namespace velthorn::merge {

struct ReportLine {
    int number = 0;      // from 1
    bool isNew = false;  // the part is missing from the product database
    // The part as the report names it: "Kind-PartNO", "Kind - PartNO" for a new part, PartNO
    // alone without a kind code.
    QString part;
    QString name, model;
    std::optional<schema::Currency> oldAmount;  // none for a new part
    schema::Currency newAmount;
};

// The report's line for a list row that differs from its part's stored prices: a missing part
// with the list price, else the stored price against the list price or, the prices being equal,
// the stored sale price against the list sale price.
ReportLine MakeReportLine(int number, const schema::pricelist::ListRow& row,
                          const StoredPrices& stored);

struct ChangeReport {
    std::vector<ReportLine> lines;
};

}  // namespace velthorn::merge
