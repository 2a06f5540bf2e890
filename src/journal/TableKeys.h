#pragma once
// What identifies a row of a product table in the journal: the columns a shop's application keys
// it by. A part is its PartID, its alternate-price row its AltID, a group row the pair of parts it
// links, a factory link its part and factory, a counter its series' name, a shared row its part
// and brand. A table without such a key (the pool of released identifiers, the staging and work
// lists) is known by its whole row; rows alike are counted.
#include <QString>
#include <QStringList>
#include <vector>

namespace velthorn::journal {

// The key columns of `table` whose columns are `columns`, by their names; empty when the row is
// its own key (a table of no known key, or one lacking a key column).
QStringList KeyColumnsOf(const QString& table, const QStringList& columns);

// The positions of the key columns within `columns` (all of them when the row is its own key).
std::vector<int> KeyPositions(const QStringList& keyColumns, const QStringList& columns);

// The identifier series a part table draws from is named after it (Pta5); the counter and pool
// rows of a series are put back only where the part table agrees.
inline const QString kCounterTable = QStringLiteral("LastID");
inline const QString kPoolTable = QStringLiteral("OldID");

}  // namespace velthorn::journal
