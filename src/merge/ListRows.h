#pragma once
// Reading price-list rows and staged rows, and the progress lines the passes show for them.
#include <QString>
#include <cstdint>

#include "schema/PriceListStatements.h"
#include "sql/Recordset.h"

namespace velthorn::merge {

// Which columns a statement selected.
enum class ListColumns {
    Transfer,  // Kind, PartNO, lKind, lAtNO, AKind, AltNO, EName, TName, Model, Import, Price, Sale
    Check,     // all fourteen list columns
    SecondPass,  // Kind, PartNO, EName, TName, Model, Import, Price, Sale
};

// The current row, texts trimmed and amounts exact. Raises, naming the table, the row (its
// number in the table's order, when given) and the part, on a null, an amount that is not a
// number, negative or beyond the currency range, an empty PartNO, or a part number or kind code
// holding a control or invisible character: a price list with such a row was not prepared for
// this tool, and nothing of the row is written.
schema::pricelist::ListRow ReadListRow(const sql::Recordset& rows, ListColumns columns,
                                       const QString& table, int64_t rowNumber = 0);

// The integer part of counter × 100 ÷ total.
qint64 Percent(int32_t counter, int32_t total);

// How a list row differs from what the product database holds for its part.
enum class Difference { None, Missing, Price, Sale };

// The stored price pair of a list row's part, and how the row differs from it.
struct StoredPrices {
    Difference difference = Difference::None;
    schema::Currency price, sale;
};

// How the list row differs from its part's stored prices (found: the part exists): missing, its
// price, or (the prices equal) its sale price.
Difference DifferenceOf(bool found, const StoredPrices& stored,
                        const schema::pricelist::ListRow& row);

// The search text of a name and its model as an update writes it: each trimmed, two blanks between.
QString FindText(const QString& name, const QString& model);
// The search text a new part's row is given: name, two blanks and model, trimmed as a whole.
QString NewPartFindText(const QString& name, const QString& model);

// "Kind-PartNO - name<gap>Model", or without the kind code and its dash when Kind is empty.
QString PartLine(const QString& kind, const QString& partNO, const QString& name,
                 const QString& model, const QString& gap);

}  // namespace velthorn::merge
