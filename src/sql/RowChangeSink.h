#pragma once
// Where the row changes of a product connection go (a run's journal), with the transaction they
// belong to. A SQLite connection's changes are handed over by its ChangeCapture as SQLite makes
// them; an engine that reads the rows it writes may hand them over itself.
#include <QString>
#include <QStringList>
#include <vector>

#include "sql/StoredValue.h"

namespace velthorn::sql {

class RowChangeSink {
  public:
    virtual ~RowChangeSink() = default;

    // A row's values before and after a write, one per column of `columns` (the table's key
    // columns among them); columns not named kept their values.
    virtual void RecordUpdate(const QString& table, const QStringList& columns,
                              const std::vector<StoredValue>& before,
                              const std::vector<StoredValue>& after) = 0;
    // A row added, with all its values.
    virtual void RecordInsert(const QString& table, const QStringList& columns,
                              const std::vector<StoredValue>& after) = 0;
    // A row deleted, with all its values.
    virtual void RecordDelete(const QString& table, const QStringList& columns,
                              const std::vector<StoredValue>& before) = 0;

    // --- the transaction around the changes
    // Savepoints are numbered by their depth, the first inside the outermost transaction 1.
    virtual void SavepointBegun(int number) = 0;
    virtual void SavepointReleased(int number) = 0;
    virtual void SavepointRolledBack(int number) = 0;
    // A statement begins; one that failed was undone by the database, its changes with it.
    virtual void StatementStarts() = 0;
    virtual void StatementUndone() = 0;
    // The database is about to commit: the changes of the transaction are made durable first.
    // False when they could not be: the commit must not happen.
    virtual bool Committing() = 0;
    // The transaction was rolled back: its changes never happened.
    virtual void RolledBack() = 0;

    // The changes of this connection cannot be seen (its backend or this build gives no hook);
    // `why` says which.
    virtual void Unseen(const QString& why) = 0;
};

}  // namespace velthorn::sql
