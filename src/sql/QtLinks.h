#pragma once
// Qt's database links, dropped in one place, and their errors read in one place.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace velthorn::sql {

// Closes the link and removes it from Qt's registry of links.
void DropQtLink(QSqlDatabase& db, const QString& qtName);

// The database's own message, with the driver's after it where both say something.
QString ErrorText(const QSqlError& error);

}  // namespace velthorn::sql
