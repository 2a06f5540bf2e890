#include "merge/bulk/AttachedList.h"

#include "base/Error.h"
#include "merge/bulk/ListFunctions.h"
#include "schema/AttachedListStatements.h"

namespace velthorn::merge {

AttachedList::AttachedList(MergeContext& context, bool allowed) : ctx_(context) {
    if (!allowed || ctx_.cnPriceList.IsNothing() || ctx_.cnData.IsNothing()) return;
    sql::Connection& cnData = *ctx_.cnData;
    const QString listFile = ctx_.cnPriceList->sqliteFile();
    if (listFile.isEmpty() || !cnData.sqliteHandle() || !ListsCanBeAttached()) return;
    // A file is attached only outside a transaction: the batch is committed first; a preview's
    // transaction stays open to the end, and the engine then reads the rows itself.
    cnData.CommitBatch();
    if (!cnData.AtRest() || !RegisterListFunctions(cnData.sqliteHandle())) return;
    cnData.ExecuteAtRest(schema::bulk::AttachList(listFile));
    active_ = true;
    if (!AttachedReadOnly(cnData.sqliteHandle(), schema::bulk::kListSchema)) Finish();
}

AttachedList::~AttachedList() {
    if (!active_) return;
    try {
        if (ctx_.cnData->AtRest()) ctx_.cnData->ExecuteAtRest(schema::bulk::DetachList());
    } catch (const VelthornError&) {
    }
}

void AttachedList::LetGo() {
    if (active_) ctx_.cnData->CommitBatch();
}

void AttachedList::Finish() {
    if (!active_) return;
    active_ = false;
    ctx_.cnData->ExecuteAtRest(schema::bulk::DetachList());
}

}  // namespace velthorn::merge
