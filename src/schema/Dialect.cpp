/*
 * Derives a dialect's system from an ODBC driver's name and answers the per-system questions that
 * need more than one comparison: the display name, set-based statements, work table naming and the
 * insert batch size.
 */
#include "schema/Dialect.h"

#include <QtGlobal>

namespace velthorn::schema {

Dialect Dialect::ForOdbc(const QString& dbms, bool sqlServerKind) {
    System system = System::Other;
    // These are case-insensitive substring tests in this order, and the first match wins; a name
    // that matches none stays Other.
    if (dbms.contains(QLatin1String("SQLite"), Qt::CaseInsensitive)) {
        system = System::SqliteOdbc;
    } else if (dbms.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive)) {
        system = System::PostgreSql;
    } else if (dbms.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive)) {
        system = System::SqlServer;
    } else if (dbms.contains(QLatin1String("ACCESS"), Qt::CaseInsensitive)) {
        system = System::AccessFile;
    }
    return {system, sqlServerKind};
}

QString Dialect::name() const {
    switch (system_) {
        case System::SqliteFile:
        case System::SqliteOdbc:
            return QStringLiteral("SQLite");
        case System::AccessFile:
            return QStringLiteral("Access");
        case System::SqlServer:
            return QStringLiteral("SQL Server");
        case System::PostgreSql:
            return QStringLiteral("PostgreSQL");
        case System::Other:
            break;
    }
    // Other has no name and yields an empty string.
    return QString();
}

bool Dialect::takesSetStatements() const {
    return system_ == System::SqliteFile || system_ == System::SqliteOdbc ||
           system_ == System::SqlServer || system_ == System::PostgreSql;
}

QString Dialect::Work(const char* name) const {
    // On every other system the work table's name is used as given.
    return (system_ == System::SqlServer ? QStringLiteral("#") : QString()) + QLatin1String(name);
}

int Dialect::RowsPerInsert(int columns) const {
    // SQLite binds every value of a statement (at most 32,766); SQL Server takes 1,000 rows.
    const bool sqlite = system_ == System::SqliteFile || system_ == System::SqliteOdbc;
    // Example: 7 columns on SQLite give 4285 rows, cut to 500; 100 columns give 300; 0 columns
    // count as 1. The 1000 of the other systems is also cut to 500.
    const int rows = sqlite ? 30000 / qMax(1, columns) : 1000;
    // More than 30,000 columns would give 0 rows, and the lower bound raises that to one.
    return qBound(1, rows, 500);
}

}  // namespace velthorn::schema
