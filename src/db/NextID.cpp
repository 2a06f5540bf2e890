// Identifier allocation: the smallest released identifier of the series, else the counter's next.
#include "base/Error.h"
#include "form/frmCorvatel.h"
#include "schema/ProductStatements.h"

namespace velthorn {

int32_t frmCorvatel::NextID(const QString& name) {
    namespace product = schema::product;
    nextIdFailure_.clear();
    try {
        OpenSql(*rsData, *cnData, product::SelectOldID(name));
        // Released identifiers come smallest first; one that is not a valid identifier (0 or
        // less) is passed over, it could only make a part row no one can refer to.
        while (!rsData->isEOF()) {
            const int32_t released = rsData->Field(QStringLiteral("OldID")).int32();
            if (released > 0) {
                rsData->Close();
                // Every copy of it leaves the pool, so that it is handed out once.
                ExecuteSql(*cnData, product::DeleteOldID(name, released));
                return released;
            }
            rsData->MoveNext();
        }
        rsData->Close();

        OpenSql(*rsData, *cnData, product::SelectLastID(name));
        if (rsData->isEOF()) {
            rsData->Close();
            ExecuteSql(*cnData, product::InsertLastID(name, 1));
            return 1;
        }
        const int32_t last = rsData->Field(QStringLiteral("LastID")).int32();
        rsData->Close();
        if (last >= INT32_MAX || last < 0) {
            // No next value: refusing keeps every identifier handed out unique.
            throw VelthornError(
                QStringLiteral("the counter of %1 stands at %2 and has no next value")
                    .arg(name)
                    .arg(last));
        }
        const int32_t next = last + 1;
        qint64 changed = 0;
        ExecuteSql(*cnData, product::UpdateLastID(name, next, last), &changed);
        if (changed != 1) {
            throw VelthornError(
                QStringLiteral("the counter of %1 was changed by another user").arg(name));
        }
        return next;
    } catch (const VelthornError& error) {
        nextIdFailure_ = error.message();
        try {
            if (rsData->State() == sql::adStateOpen) rsData->Close();
        } catch (...) {
        }
        return 0;
    }
}

}  // namespace velthorn
