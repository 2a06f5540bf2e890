#pragma once
// What the journal's reports read from the product database as it is now: its version (which
// names the price columns of the part table), a part's number, names and prices, and the parts
// of a number.
#include <QString>
#include <cstdint>
#include <vector>

#include "journal/RowChange.h"
#include "schema/JournalStatements.h"
#include "schema/Layouts.h"
#include "sql/Connection.h"
#include "sql/StoredValue.h"

namespace velthorn::journal {

// The price columns of the product's part table (Price and Sale unless its version says
// otherwise, or it has none that is known).
schema::PriceColumns PriceColumnsOf(sql::Connection& connection);

struct PartFacts {
    bool found = false;
    QString kind, partNO, eName, tName, model;
    QString price, sale;  // as stored, in plain decimal
    // "Kind-PartNO", or PartNO alone without a kind code.
    QString Number() const;
    // The Thai name, or the English one where it has none.
    QString Name() const;
};

// The part `partId` of the part table, as it is now.
PartFacts ReadPart(sql::Connection& connection, const QString& table, int64_t partId,
                   const schema::PriceColumns& prices);
// The identifiers of the parts of a number ("PartNO", or "Kind-PartNO") in the part table.
std::vector<int64_t> PartsNumbered(sql::Connection& connection, const QString& table,
                                   const QString& part);

// The columns of a change with their values before or after: the key columns only, or all of
// them (with or without the key columns).
std::vector<schema::journal::ColumnValue> ColumnValues(const RowChange& change, bool after,
                                                       bool keysOnly, bool keysToo = true);
// How many rows of `table` hold exactly these values.
int64_t CountRowsHolding(sql::Connection& connection, const QString& table,
                         const std::vector<schema::journal::ColumnValue>& holding);

// Whether a table is a brand's part table (Pta5).
bool IsPartTable(const QString& table);

}  // namespace velthorn::journal
