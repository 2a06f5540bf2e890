/*
 * Builds one change-report line from a list row and its part's stored prices. The part label, name
 * and model come from the row, and the pair of amounts is chosen by the kind of difference found.
 */
#include "merge/ChangeReport.h"

namespace velthorn::merge {

ReportLine MakeReportLine(int number, const schema::pricelist::ListRow& row,
                          const StoredPrices& stored) {
    ReportLine line;
    line.number = number;
    line.isNew = stored.difference == Difference::Missing;
    line.part = row.partNO;
    if (!row.kind.isEmpty()) {
        // For example, kind "A" and number "123" give "A-123", or "A - 123" for a new part.
        line.part =
            row.kind + (line.isNew ? QStringLiteral(" - ") : QStringLiteral("-")) + row.partNO;
    }
    line.name = row.tName;
    line.model = row.model;
    line.newAmount = row.price;
    // A price difference pairs the stored price with the list price, and a sale difference pairs
    // the two sale prices. Any other difference, a missing part included, keeps the list price and
    // leaves no old amount.
    if (stored.difference == Difference::Price) {
        line.oldAmount = stored.price;
    } else if (stored.difference == Difference::Sale) {
        line.oldAmount = stored.sale;
        line.newAmount = row.sale;
    }
    return line;
}

}  // namespace velthorn::merge
