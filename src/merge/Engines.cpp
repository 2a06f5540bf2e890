/*
 * Picks the merge engine for a context and writes into chosen a text that says which engine and
 * why. Row by row is used when asked for; otherwise bulk is used when the data connection's
 * dialect takes set statements, and row by row is the fallback.
 */
#include "merge/Engines.h"

#include "merge/bulk/Bulk.h"
#include "merge/rowbyrow/RowByRow.h"

namespace velthorn::merge {

std::unique_ptr<MergeEngine> MakeEngine(MergeContext& context, bool rowByRow, QString* chosen,
                                        const BulkOptions& options) {
    sql::Connection& cnData = *context.cnData;
    if (rowByRow) {
        *chosen = QStringLiteral("row by row (as asked)");
        return std::make_unique<RowByRow>(context);
    }
    if (cnData.dialect().takesSetStatements()) {
        *chosen = QStringLiteral("bulk (%1)").arg(cnData.dbmsName());
        // Only the bulk engine receives the dialect and the options, such as the batch size and
        // whether the list is attached.
        return std::make_unique<Bulk>(context, cnData.dialect(), options);
    }
    *chosen =
        QStringLiteral("row by row (%1 takes no bulk statements)")
            .arg(cnData.dbmsName().isEmpty() ? QStringLiteral("this database") : cnData.dbmsName());
    return std::make_unique<RowByRow>(context);
}

}  // namespace velthorn::merge
