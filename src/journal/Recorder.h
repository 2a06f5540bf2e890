#pragma once
// The journal's side of a run's connection: the row writes it is handed (by the capture of a
// SQLite connection, or by an engine that reads what it writes) packed per transaction, and
// appended to the journal just before the product commits them. Writes undone by a savepoint's
// roll-back, a failed statement or a roll-back never reach the journal.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "journal/ChangeLog.h"
#include "journal/JournalStore.h"
#include "journal/TableImage.h"
#include "sql/RowChangeSink.h"

namespace velthorn::journal {

// Opens the product database as a run opens it.
using ProductOpener = std::function<std::unique_ptr<sql::Connection>()>;

class Recorder : public sql::RowChangeSink {
  public:
    // `tablesToRead`: the product tables the run may write, read before its first write where
    // no hook shows its changes (none: such a connection's are unseen).
    // `open`, where given, makes a connection of the recorder's own: on a database server the
    // tables are copied there through it rather than read.
    Recorder(JournalStore& store, int64_t run, QStringList tablesToRead = {},
             ProductOpener open = {})
        : store_(store),
          run_(run),
          tablesToRead_(std::move(tablesToRead)),
          open_(std::move(open)) {}

    void Record(sql::RowWrite write, const QString& table, const QStringList& columns,
                const sql::RowImage& row) override {
        log_.Add(write, table, columns, row);
    }

    void SavepointBegun(int number) override;
    void SavepointReleased(int) override {}
    void SavepointRolledBack(int number) override;
    void StatementStarts() override { statementMark_ = log_.mark(); }
    void StatementUndone() override { log_.TruncateTo(statementMark_); }
    bool Committing() override;
    void RolledBack() override;
    void Unseen(const QString& why) override;
    bool ReadsTables() const override { return !tablesToRead_.isEmpty(); }
    // Reads the tables once per run, before its first write on such a connection.
    void BeforeFirstWrite(sql::Connection& connection) override;
    // Whether the run holds such an image, and its changes found by comparing it with the
    // product as the run left it (once, when the run ends).
    bool holdsImage() const { return image_.has_value(); }
    void CompareImage(sql::Connection& connection);

    int64_t run() const { return run_; }
    // Whether every connection of the run showed its changes.
    bool seen() const { return unseenWhy_.isEmpty(); }
    const QString& unseenWhy() const { return unseenWhy_; }
    // Why the journal could not take a transaction's changes (its commit was then refused).
    const QString& failure() const { return failure_; }

  private:
    JournalStore& store_;
    int64_t run_;
    ChangeLogWriter log_;             // the transaction's writes, in order
    std::vector<size_t> savepoints_;  // where each savepoint began in the log, by its number
    size_t statementMark_ = 0;
    QStringList tablesToRead_;
    ProductOpener open_;
    std::optional<TableImages> image_;  // the tables before the run's first write
    bool imageTried_ = false;
    QString unseenWhy_;
    QString failure_;
};

}  // namespace velthorn::journal
