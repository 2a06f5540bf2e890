/*
 * Allocates one identifier of a named series through the statement text's SQL. The pool of
 * released identifiers is read first, and its first usable entry is taken and deleted from the
 * pool. Failing that, the series counter is created at kFirstID, or moved one step by an update
 * that must change exactly one row. Any VelthornError becomes a 0 result with its message in
 * *failure.
 */
#include "db/Identifiers.h"

#include "base/Error.h"
#include "schema/ProductStatements.h"

namespace velthorn::db {

bool Usable(int32_t released) {
    return released > 0;
}

std::optional<int32_t> NextAfter(int32_t last, const QString& series, QString* why) {
    // Example: 41 gives 42, while INT32_MAX has no next value because adding one would overflow; a
    // negative counter is refused as well. why must point to a string.
    if (last >= INT32_MAX || last < 0) {
        *why = QStringLiteral("the counter of %1 stands at %2 and has no next value")
                   .arg(series)
                   .arg(last);
        return std::nullopt;
    }
    return last + 1;
}

QString CounterChangedByAnotherUser(const QString& series) {
    return QStringLiteral("the counter of %1 was changed by another user").arg(series);
}

int32_t NextID(sql::StatementText& statements, sql::Connection& cnData, sql::Recordset& rsData,
               const QString& name, QString* failure) {
    namespace product = schema::product;
    failure->clear();
    try {
        statements.OpenSql(rsData, cnData, product::SelectOldID(name));
        // Released identifiers come smallest first; one that cannot be used is passed over.
        while (!rsData.isEOF()) {
            const int32_t released = rsData.Field(QStringLiteral("OldID")).int32();
            if (Usable(released)) {
                rsData.Close();
                statements.ExecuteSql(cnData, product::DeleteOldID(name, released));
                return released;
            }
            rsData.MoveNext();
        }
        rsData.Close();

        statements.OpenSql(rsData, cnData, product::SelectLastID(name));
        if (rsData.isEOF()) {
            rsData.Close();
            statements.ExecuteSql(cnData, product::InsertLastID(name, kFirstID));
            return kFirstID;
        }
        const int32_t last = rsData.Field(QStringLiteral("LastID")).int32();
        rsData.Close();
        QString why;
        const std::optional<int32_t> next = NextAfter(last, name, &why);
        if (!next) throw VelthornError(why);
        qint64 changed = 0;
        // A changed-row count other than exactly 1 is taken to mean the counter moved after it was
        // read, and nothing is handed out.
        statements.ExecuteSql(cnData, product::UpdateLastID(name, *next, last), &changed);
        if (changed != 1) throw VelthornError(CounterChangedByAnotherUser(name));
        return *next;
    } catch (const VelthornError& error) {
        *failure = error.message();
        try {
            // Only VelthornError is caught. The record set is closed if the failure left it open,
            // and an error from closing is swallowed so that the first message stays in *failure.
            // Usable rejects 0, so 0 can only ever mean failure.
            if (rsData.State() == sql::adStateOpen) rsData.Close();
        } catch (...) {
        }
        return 0;
    }
}

}  // namespace velthorn::db
