#include "sql/QtLinks.h"

namespace velthorn::sql {

void DropQtLink(QSqlDatabase& db, const QString& qtName) {
    db.close();
    db = QSqlDatabase();  // the last handle goes before the name is removed
    QSqlDatabase::removeDatabase(qtName);
}

QString ErrorText(const QSqlError& error) {
    const QString database = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (database.isEmpty()) return driver;
    if (driver.isEmpty()) return database;
    return database + " (" + driver + ")";
}

}  // namespace velthorn::sql
