#pragma once
// Every statement of the update run is assembled in one text, strSQL, then opened in a record set
// or executed on a connection: the window's field, shared by the form, the database procedures
// and the merge engines.
#include <QString>
#include <functional>

#include "sql/Connection.h"
#include "sql/Recordset.h"

namespace velthorn::sql {

// A write is read back this many times before the run gives up on it.
inline constexpr int kReadBackAttempts = 3;

class StatementText {
  public:
    QString strSQL;

    // The statement, assembled in strSQL, opened in the record set on the connection.
    void OpenSql(Recordset& recordset, Connection& connection, const QString& statement);
    // ... or executed on the connection.
    void ExecuteSql(Connection& connection, const QString& statement,
                    qint64* recordsAffected = nullptr);
    // Write, then read back: `write` runs, then the statement `readBack` gives is opened in
    // `check` on the connection; both are repeated while it finds nothing, at most
    // kReadBackAttempts times, and then the run fails saying that `what` cannot be read back.
    void WriteAndReadBack(Recordset& check, Connection& connection,
                          const std::function<void()>& write,
                          const std::function<QString()>& readBack,
                          const std::function<QString()>& what);
};

}  // namespace velthorn::sql
