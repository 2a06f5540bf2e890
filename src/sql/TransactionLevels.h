#pragma once
// The transactions open on one connection, as a stack of levels. The outermost level is a real
// transaction of the backend; every level inside it is a savepoint, so that it commits or rolls
// back on its own while the outer one goes on.
//
//   Hold   a preview's outer transaction: everything the connection does, undone at the end
//   Batch  the layer's own: completed rows gathered into one commit, at most every batch time
//   Row    the caller's transaction (a list row, a staged part, a group): all or nothing
//
// A Row inside a Batch is what makes a run both fast and sound: each row is still all-or-nothing,
// and a commit (with its disk flush) is paid once per batch, not once per row.
#include <QElapsedTimer>
#include <QString>
#include <vector>

namespace velthorn::sql {

// What the backend does for each level change.
class TransactionControl {
  public:
    virtual ~TransactionControl() = default;
    virtual void BeginOutermost() = 0;
    virtual void CommitOutermost() = 0;
    virtual void RollbackOutermost() = 0;
    // Savepoints are numbered by the depth below them (the first one inside the outermost is 1).
    virtual bool CanNest() const = 0;
    virtual void Savepoint(int number) = 0;
    virtual void ReleaseSavepoint(int number) = 0;
    virtual void RollbackToSavepoint(int number) = 0;
};

class TransactionLevels {
  public:
    enum class Level { Hold, Batch, Row };

    TransactionLevels(TransactionControl& control, int batchMillis)
        : control_(control), batchMillis_(batchMillis) {}

    // Begins a level: the outermost transaction, or a savepoint inside it. Raises when the
    // backend cannot nest and a level is open already.
    void Push(Level level);
    // Takes over an outermost transaction that is open already (a held link's).
    void AdoptOutermost(Level level) { levels_.assign(1, level); }
    void CommitTop();
    void RollbackTop();

    bool empty() const { return levels_.empty(); }
    // The caller's own transaction is the innermost level.
    bool InRow() const { return !levels_.empty() && levels_.back() == Level::Row; }
    // A preview's outer transaction is open (it outlives closing the connection).
    bool HoldsPreview() const { return !levels_.empty() && levels_.front() == Level::Hold; }

    // Opens a batch around what follows unless a level is open already.
    void EnsureBatch();
    // Commits the batch when it is the innermost level and its time is up.
    void CommitBatchIfDue();
    // Commits the batch at once when it is the innermost level.
    void CommitBatch();
    // Before the link goes: a caller's transaction still open was not completed and is undone;
    // the batches hold completed rows and are committed. A preview's hold stays.
    void Unwind();
    // Every level rolled back, errors ignored (the link is going).
    void Abandon();
    // Forgets the levels without a word to the backend (the link went with them).
    void Forget() { levels_.clear(); }

  private:
    TransactionControl& control_;
    int batchMillis_;
    std::vector<Level> levels_;
    QElapsedTimer batchTimer_;
};

}  // namespace velthorn::sql
