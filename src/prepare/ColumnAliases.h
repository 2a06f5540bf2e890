#pragma once
// The headings suppliers give the list columns besides the columns' own names: one table, so that
// a new supplier's heading is one line more.
#include <QString>
#include <vector>

#include "prepare/ListColumns.h"

namespace velthorn::prepare {

struct ColumnAlias {
    ListColumn column;
    QString heading;
};

const std::vector<ColumnAlias>& ColumnAliases();

// What a heading is matched by: case, blanks (of every kind, line breaks too) and dots ignored,
// so that "Part No." and "PARTNO" are the same heading.
QString HeadingKey(const QString& heading);

}  // namespace velthorn::prepare
