/*
 * Keeps the level stack and the backend in step. Each push, commit or rollback changes the vector
 * and calls the matching TransactionControl step: the outermost transaction for the bottom level
 * and numbered savepoints for the levels above it.
 */
#include "sql/TransactionLevels.h"

#include "base/Error.h"

namespace velthorn::sql {

void TransactionLevels::Push(Level level) {
    if (levels_.empty()) {
        control_.BeginOutermost();
    } else {
        if (!control_.CanNest()) {
            throw VelthornError(QStringLiteral(
                "cannot begin a transaction: this backend does not nest transactions"));
        }
        // The number is the depth before the push, so the second level gets savepoint 1 and the
        // third savepoint 2.
        control_.Savepoint(static_cast<int>(levels_.size()));
    }
    levels_.push_back(level);
    // The timer restarts only for a batch, so CommitBatchIfDue measures from that batch's own
    // start.
    if (level == Level::Batch) batchTimer_.start();
}

void TransactionLevels::CommitTop() {
    // Popping first makes the size equal to the number Push gave this level's savepoint.
    levels_.pop_back();
    if (levels_.empty()) {
        control_.CommitOutermost();
    } else {
        control_.ReleaseSavepoint(static_cast<int>(levels_.size()));
    }
}

void TransactionLevels::RollbackTop() {
    levels_.pop_back();
    if (levels_.empty()) {
        control_.RollbackOutermost();
    } else {
        control_.RollbackToSavepoint(static_cast<int>(levels_.size()));
    }
}

void TransactionLevels::EnsureBatch() {
    if (levels_.empty()) Push(Level::Batch);
}

void TransactionLevels::CommitBatchIfDue() {
    if (!levels_.empty() && levels_.back() == Level::Batch &&
        batchTimer_.elapsed() >= batchMillis_) {
        CommitTop();
    }
}

void TransactionLevels::CommitBatch() {
    if (!levels_.empty() && levels_.back() == Level::Batch) CommitTop();
}

void TransactionLevels::Unwind() {
    // Rows are rolled back first. The batches under them are then committed, and the loop stops at
    // a Hold level.
    while (InRow())
        RollbackTop();
    while (!levels_.empty() && levels_.back() != Level::Hold)
        CommitTop();
}

void TransactionLevels::Abandon() {
    while (!levels_.empty()) {
        try {
            // RollbackTop pops before it calls the backend, so a raised VelthornError still
            // shrinks the stack and the loop ends.
            RollbackTop();
        } catch (const VelthornError&) {
        }
    }
}

}  // namespace velthorn::sql
