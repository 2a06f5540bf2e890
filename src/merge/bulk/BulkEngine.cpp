/*
 * Chooses how the merge runs: no bulk engine when row by row is asked or the data connection's
 * dialect takes no set statements, otherwise one set from that dialect, and the choice is traced.
 */
#include "merge/bulk/BulkEngine.h"

#include "form/frmCorvatel.h"
#include "sql/StatementTrace.h"

namespace velthorn::merge {

}  // namespace velthorn::merge

namespace velthorn {

void frmCorvatel::ChooseEngine() {
    // Cleared first so a choice from an earlier call never remains.
    bulk_.reset();
    QString engine;
    if (rowByRow_) {
        engine = QStringLiteral("row by row (as asked)");
    } else if (cnData->dialect().takesSetStatements()) {
        bulk_ = cnData->dialect();
        engine = QStringLiteral("bulk (%1)").arg(cnData->dbmsName());
    } else {
        engine = QStringLiteral("row by row (%1 takes no bulk statements)")
                     .arg(cnData->dbmsName().isEmpty() ? QStringLiteral("this database")
                                                       : cnData->dbmsName());
    }
    sql::StatementTrace::Event(cnData->name(), QStringLiteral("Engine = ") + engine);
}

}  // namespace velthorn
