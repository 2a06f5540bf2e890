/*
 * Opens the data connection in one of three ways, chosen by the settings: an Access file, a server
 * connection string set on the connection, or an OLE DB string passed to Open. Each way sets the
 * timeout and cursor location before opening.
 */
#include "db/DataConnection.h"

#include "base/Error.h"
#include "sql/ConnectionKinds.h"

namespace velthorn::db {

void OpenDataConnection(sql::Connection& cnData, const DataSettings& settings) {
    // An Access file wins over serverMachine; only dataPath is used then.
    if (settings.accessFile) {
        OpenAccessConnection(cnData, settings.dataPath);
        return;
    }
    if (settings.serverMachine) {
        // Argument order differs from SqlOleDbConnectionString below: here the login and password
        // come before the database.
        cnData.setConnectionString(sql::SqlServerConnectionString(
            settings.server, settings.login, settings.password, settings.database));
        cnData.setCommandTimeout(sql::kServerCommandTimeout);
        cnData.setCursorLocation(sql::adUseServer);
        cnData.Open(QString(), QString(), QString(), -1);
    } else {
        cnData.setCommandTimeout(sql::kServerCommandTimeout);
        cnData.setCursorLocation(sql::adUseClient);
        cnData.Open(sql::SqlOleDbConnectionString(settings.server, settings.database,
                                                  settings.login, settings.password),
                    QString(), QString(), -1);
    }
}

void OpenAccessConnection(sql::Connection& cnData, const QString& path) {
    // Each attempt sets the string, timeout and cursor again, so the retry starts from the same
    // state.
    const auto attempt = [&cnData, &path](const QString& password) {
        const bool accdb = sql::EndsInAccdb(path);
        cnData.setConnectionString(sql::AccessConnectionString(path, accdb, password));
        cnData.setCommandTimeout(sql::kFileCommandTimeout);
        cnData.setCursorLocation(sql::adUseServer);
        cnData.Open(QString(), QString(), QString(), -1);
    };
    try {
        attempt(sql::kDataPasswordFirst);
    } catch (const VelthornError&) {
        // Any failure of the first attempt: once more with the second password. A failure of
        // that one goes to the caller.
        attempt(sql::kDataPasswordSecond);
    }
}

}  // namespace velthorn::db
