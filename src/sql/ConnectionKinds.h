#pragma once
// The connection strings of the two databases, and how a string is reached on this machine.
#include <QString>

#include "base/DatabaseFile.h"
#include "schema/SqlValues.h"

namespace velthorn::sql {

inline const QString kPriceListPassword = QStringLiteral("PLW528");
inline const QString kDataPasswordFirst = QStringLiteral("KXR584762");
inline const QString kDataPasswordSecond = QStringLiteral("TQV863475");
inline constexpr int kFileCommandTimeout = 20;
inline constexpr int kServerCommandTimeout = 100;
inline constexpr int adUseServer = 2;
inline constexpr int adUseClient = 3;

// A value as an ODBC connection string carries it whole: between braces when it holds ';', '{'
// or '}' (a '}' inside doubled), as it is otherwise. Paths and passwords are never cut at a ';'.
QString OdbcValue(const QString& value);
// The same for an OLE DB string: between double quotes (a quote inside doubled) when it holds a
// ';' or starts with a quote character.
QString OleDbValue(const QString& value);
// The value of a key in a connection string (keys compared without case), braces and quotes
// taken off as the string's rules say.
QString ValueOf(const QString& connectionString, const QString& key);

// The last five characters of the trimmed path are exactly "accdb" (case-sensitive).
bool EndsInAccdb(const QString& path);

// Price list: the driver follows the product-database path, not the price-list path.
QString PriceListConnectionString(const QString& priceListPath, bool accdbDriver);
QString AccessConnectionString(const QString& dataPath, bool accdbDriver, const QString& password);
QString SqlServerConnectionString(const QString& server, const QString& uid, const QString& pwd,
                                  const QString& database);
QString SqlOleDbConnectionString(const QString& server, const QString& database, const QString& uid,
                                 const QString& pwd);

// The whole value of every password key (PWD, Password) replaced by asterisks, braced and
// quoted values included.
QString MaskPasswords(const QString& text);

// Which of Qt's drivers opens a connection string here (what the database is, and what its
// statements may say, is the connection's dialect, known once it is open).
enum class Driver { Sqlite, Odbc };
struct OpenTarget {
    Driver driver;
    QString target;      // the SQLite file, or the ODBC connection string
    bool sqlServerKind;  // a string of SQL Server's kind: yes/no values are written 1/0
};
// Raises with a clear message when the string cannot be reached on this machine (a file that is
// missing or not a database, an Access file without an Access driver is reported on open).
OpenTarget ResolveTarget(const QString& connectionString);

// Whether the file starts as an Access (Jet/ACE) or a SQLite database.
using velthorn::IsAccessFile;
using velthorn::IsSqliteFile;

}  // namespace velthorn::sql
