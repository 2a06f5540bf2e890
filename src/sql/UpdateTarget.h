#pragma once
// The table an UPDATE statement writes and the columns its SET names, read from the statement's
// text: the change capture compares only those columns of each row the statement writes (the
// others keep their values). Anything it cannot read for certain gives nothing, and every column
// is compared.
#include <QString>
#include <QStringList>
#include <optional>

namespace velthorn::sql {

struct UpdateTarget {
    QString table;
    QStringList columns;
};

std::optional<UpdateTarget> UpdateTargetOf(const QString& sql);

}  // namespace velthorn::sql
