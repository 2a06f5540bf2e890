#pragma once
// Short names for the suites that test the schema layer: its namespaces, the two price pairs, and
// a text and an amount written the short way.
#include <QString>

#include "base/Error.h"
#include "schema/Currency.h"
#include "schema/Layouts.h"
#include "schema/PartRows.h"
#include "schema/SqlValues.h"
#include "schema/TableDefs.h"

namespace velthorn::test {

using schema::ColumnType;
using schema::Currency;
using schema::Dialect;
using schema::Layout;
using schema::PartRowValues;
using schema::SlotRole;
using schema::Word;
namespace product = schema::product;
namespace pricelist = schema::pricelist;

// The two price pairs of the part table.
inline const schema::PriceColumns kOne{"Price1", "Sale1"};
inline const schema::PriceColumns kPlain{"Price", "Sale"};

inline QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}
inline Currency Amt(const char* text) {
    return Currency::Parse(QString::fromLatin1(text));
}

}  // namespace velthorn::test
