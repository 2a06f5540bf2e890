#pragma once
// The journal's side of a run's connection: the row changes it is handed (by the capture of a
// SQLite connection, or by an engine that reads what it writes) gathered per transaction, and
// folded into the journal just before the product commits them. Changes undone by a savepoint's
// roll-back, a failed statement or a roll-back never reach the journal.
#include <QString>
#include <QStringList>
#include <unordered_map>
#include <vector>

#include "journal/JournalStore.h"
#include "journal/RowChange.h"
#include "sql/RowChangeSink.h"

namespace velthorn::journal {

class Recorder : public sql::RowChangeSink {
  public:
    Recorder(JournalStore& store, int64_t run) : store_(store), run_(run) {}

    void RecordUpdate(const QString& table, const QStringList& columns,
                      const std::vector<sql::StoredValue>& before,
                      const std::vector<sql::StoredValue>& after) override;
    void RecordInsert(const QString& table, const QStringList& columns,
                      const std::vector<sql::StoredValue>& after) override;
    void RecordDelete(const QString& table, const QStringList& columns,
                      const std::vector<sql::StoredValue>& before) override;

    void SavepointBegun(int number) override;
    void SavepointReleased(int) override {}
    void SavepointRolledBack(int number) override;
    void StatementStarts() override { statementMark_ = pending_.size(); }
    void StatementUndone() override { pending_.resize(statementMark_); }
    bool Committing() override;
    void RolledBack() override;
    void Unseen(const QString& why) override;

    int64_t run() const { return run_; }
    // Whether every connection of the run showed its changes.
    bool seen() const { return unseenWhy_.isEmpty(); }
    const QString& unseenWhy() const { return unseenWhy_; }
    // Why the journal could not take a transaction's changes (its commit was then refused).
    const QString& failure() const { return failure_; }

  private:
    // The key columns of a table, found once.
    const QStringList& KeyColumns(const QString& table, const QStringList& columns);

    JournalStore& store_;
    int64_t run_;
    std::vector<RowChange> pending_;  // the transaction's changes, in order
    std::vector<size_t> savepoints_;  // where each savepoint began in pending_, by its number
    size_t statementMark_ = 0;
    std::unordered_map<QString, QStringList> keys_;
    QString unseenWhy_;
    QString failure_;
};

}  // namespace velthorn::journal
