/*
 * Runs statements through the shared strSQL text: each statement is stored there, then either
 * opened as a keyset, optimistically locked record set or executed on the connection.
 * WriteAndReadBack repeats a write until a check query finds a row.
 */
#include "sql/StatementText.h"

#include "base/Error.h"

namespace velthorn::sql {

void StatementText::OpenSql(Recordset& recordset, Connection& connection,
                            const QString& statement) {
    strSQL = statement;
    recordset.Open(strSQL, connection, adOpenKeyset, adLockOptimistic);
}

void StatementText::ExecuteSql(Connection& connection, const QString& statement,
                               qint64* recordsAffected) {
    strSQL = statement;
    connection.Execute(strSQL, recordsAffected);
}

void StatementText::WriteAndReadBack(Recordset& check, Connection& connection,
                                     const std::function<void()>& write,
                                     const std::function<QString()>& readBack,
                                     const std::function<QString()>& what) {
    // Each attempt repeats the write itself, not only the check. With kReadBackAttempts at 3, a
    // third empty check ends the loop and raises.
    for (int attempt = 1; attempt <= kReadBackAttempts; ++attempt) {
        write();
        OpenSql(check, connection, readBack());
        const bool found = !check.isEOF();
        // Closed before the return or the next attempt, so the same record set can be opened
        // again.
        check.Close();
        if (found) return;
    }
    throw VelthornError(QStringLiteral("%1 cannot be read back after %2 writes")
                            .arg(what())
                            .arg(kReadBackAttempts));
}

}  // namespace velthorn::sql
