#pragma once
// The product-database connection as the window's settings name it: an Access (or embedded
// SQLite) file with its password retry, or a SQL Server database by either connection kind.
#include <QString>

#include "sql/Connection.h"

namespace velthorn::db {

struct DataSettings {
    bool accessFile = true;  // the file option, else the server
    QString dataPath;        // the file, without leading and trailing blanks
    QString server, database, login, password;
    bool serverMachine = true;  // "this computer is the server machine": the ODBC string
};

void OpenDataConnection(sql::Connection& cnData, const DataSettings& settings);
// The file with the first password, and on any failure once more with the second.
void OpenAccessConnection(sql::Connection& cnData, const QString& path);

}  // namespace velthorn::db
