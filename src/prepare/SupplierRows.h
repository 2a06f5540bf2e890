#pragma once
// A supplier's row as a list row, or why it is not taken.
#include <QString>
#include <variant>

#include "office/SheetRows.h"
#include "prepare/ColumnMap.h"
#include "schema/PriceListStatements.h"

namespace velthorn::prepare {

// The file's heading row, its `headingRow`th; the rows before it are passed over. Raises, naming
// the file, when it has no such row.
office::SheetRow ReadHeadingRow(office::SheetRows& rows, int headingRow, const QString& file);

// A row that is not written to the price list, as the rejected rows file lists it.
struct Rejection {
    qint64 row = 0;  // the file's row number
    QString column;  // as ColumnMap::Label names it
    QString value;   // the cell as the file has it
    QString reason;
};

// Texts are trimmed of blanks; PartNew is PartNO when the file has none; FPartNew is made from
// PartNew. Rejected: an empty PartNO; a part number or kind code holding a character no one can
// see; a Price that is missing or no amount; a Sale that is no amount (a missing Sale is 0).
std::variant<schema::pricelist::ListRow, Rejection> ReadSupplierRow(const office::SheetRow& row,
                                                                    const ColumnMap& columns,
                                                                    QChar decimal);

}  // namespace velthorn::prepare
