/*
 * Reaches past Qt's ODBC driver to the raw ODBC connection handle behind a QSqlDatabase. One
 * function sets a query time-out on that handle and raises on failure; the other asks the handle
 * for the database system's name and returns empty on failure. Both read the handle from the
 * driver's handle variant, so they need an open ODBC connection.
 */
#include "sql/OdbcSettings.h"

#ifdef _WIN32
#include <windows.h>  // the ODBC headers of Windows need its types first
#endif
#include <sql.h>
#include <sqlext.h>
#include <QSqlDriver>
#include <QVariant>

#include "base/Error.h"

namespace velthorn::sql {

void SetQueryTimeout(const QSqlDatabase& db, int seconds) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || handle.constData() == nullptr) {
        throw VelthornError(QStringLiteral("the ODBC connection has no handle"));
    }
    // The variant carries the handle itself, so its data is read as one SQLHANDLE.
    SQLHANDLE connection = *static_cast<const SQLHANDLE*>(handle.constData());
    // Set on the connection, the driver manager gives it to every statement made on it.
    const SQLRETURN result =
        SQLSetConnectAttr(connection, SQL_ATTR_QUERY_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), 0);
    if (!SQL_SUCCEEDED(result)) {
        throw VelthornError(
            QStringLiteral("the driver does not take a query time-out of %1 s").arg(seconds));
    }
}

QString DbmsName(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || handle.constData() == nullptr) return QString();
    SQLHANDLE connection = *static_cast<const SQLHANDLE*>(handle.constData());
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    // The buffer is zeroed and passed with its full byte size, so a name longer than the buffer is
    // cut short but stays terminated.
    if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DBMS_NAME, name, sizeof name, &length)))
        return QString();
    // Read up to the first zero byte; the returned length is not used.
    return QString::fromLatin1(reinterpret_cast<const char*>(name));
}

}  // namespace velthorn::sql
