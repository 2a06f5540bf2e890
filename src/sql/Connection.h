#pragma once
// A database connection in the manner the tool was designed around: a connection string, a
// command time-out and a cursor location set before opening; statements executed as text;
// transactions begun, committed and rolled back on it.
//
// Speed lives here, not in the logic above: on the embedded backend each statement shape is
// prepared once and bound, and the work between two opens is grouped into transactions that
// commit a batch of rows at a time. A transaction the caller begins is then a savepoint inside the
// batch, so it still commits or rolls back on its own; statements outside any transaction of the
// caller join the batch. CommitBatch() commits the batch at once (closing the connection does too).
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <unordered_map>

#include "schema/BoundStatement.h"
#include "schema/SqlValues.h"
#include "sql/ConnectionKinds.h"
#include "sql/NativeStatements.h"
#include "sql/TransactionLevels.h"

struct sqlite3;

namespace velthorn::sql {

inline constexpr int adStateClosed = 0;
inline constexpr int adStateOpen = 1;

class Recordset;
class ChangeCapture;

// A query handed out for one statement: a cached prepared one (marked in use until released) or
// one of its own.
struct QueryLease {
    QSqlQuery* query = nullptr;
    std::unique_ptr<QSqlQuery> owned;
    bool* inUse = nullptr;
    qint64 changes = 0;  // rows changed by a statement run without a query (SQLite's own calls)
};

class Connection : private TransactionControl {
  public:
    explicit Connection(QString name);
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& name() const { return name_; }

    // Raises while the connection is open, as the string cannot change then.
    void setConnectionString(const QString& value);
    const QString& connectionString() const { return connectionString_; }
    void setCommandTimeout(int seconds);
    int commandTimeout() const { return commandTimeout_; }
    void setCursorLocation(int location);
    int cursorLocation() const { return cursorLocation_; }

    // Opens on the given string, or on the connection string when it is empty (the user and
    // password arguments and the options are accepted for the form of the call and not used).
    void Open(const QString& connectionString = QString(), const QString& user = QString(),
              const QString& password = QString(), int options = -1);
    void Close();
    int State() const { return open_ ? adStateOpen : adStateClosed; }

    // Runs a statement that returns no rows.
    void Execute(const QString& sql, qint64* recordsAffected = nullptr);
    // ... given as its shape and values: bound on the embedded file (SQLite's own calls where this
    // build may use them), written out as text for an ODBC driver; the trace shows its text.
    void Execute(const schema::BoundStatement& statement, qint64* recordsAffected = nullptr);

    void BeginTrans();
    void CommitTrans();
    // Raises when no transaction of the caller is open.
    void RollbackTrans();
    bool InTransaction() const;

    // Commits the rows the layer still holds in its batch (none on backends without batching).
    void CommitBatch();

    // Which of Qt's drivers the connection is open on.
    Driver driver() const { return driver_; }
    // The database system behind the connection: "SQLite" for a file, else what the ODBC driver
    // names (read when the connection opens).
    const QString& dbmsName() const { return dbmsName_; }
    // What its statements may say: every statement builder and engine asks this.
    const schema::Dialect& dialect() const { return dialect_; }
    // The file of an open embedded connection (empty on ODBC), and SQLite's own handle of it
    // where this build may use SQLite's calls on it (null elsewhere).
    QString sqliteFile() const;
    sqlite3* sqliteHandle() const;
    // The tables of the open database, as it names them (no statement is run for them).
    QStringList Tables() const;
    // No transaction at all is open on the link: none of the caller's, no batch, no preview's.
    bool AtRest() const;
    // Runs a statement that must not run inside a transaction (attaching or detaching a
    // database) on a link at rest: the batch is committed first, the statements prepared for
    // reuse are let go, and the statement is traced but joins no batch. Raises when a
    // transaction of the caller's or a preview's is open.
    void ExecuteAtRest(const QString& sql);

    // Preview: from BeginPreview on, every connection opened holds all its work in one outer
    // transaction that outlives closing and reopening (the link is kept for the next open on the
    // same string); EndPreview rolls all of it back. Backends that cannot nest transactions
    // refuse to open while a preview runs.
    static void BeginPreview();
    static void EndPreview();
    static bool PreviewActive();

    // What the connection changes is shown to `capture` (a run's journal): attached now when
    // the connection is open, and each time it opens again; null lets it go.
    void SetChangeCapture(std::shared_ptr<ChangeCapture> capture);

    // Tests can make an open fail before the backend is reached (a refused password, say).
    using OpenHook = std::function<void(const Connection&, const QString& connectionString)>;
    static void SetOpenHook(OpenHook hook);

    // How long a batch may hold uncommitted rows before it commits.
    static constexpr int kBatchMillis = 250;

  private:
    friend class Recordset;

    // A statement shape prepared once, bound and run many times.
    struct Prepared {
        QSqlQuery query;
        bool inUse = false;  // leased to a statement whose rows are still being read
        explicit Prepared(const QSqlDatabase& db) : query(db) {}
    };

    // --- the statement funnel (StatementFunnel.cpp): every statement passes through Run
    QueryLease Run(const QString& sql, bool forRead);
    static void Release(QueryLease& lease);
    // A statement of the layer's own (a pragma, a transaction boundary): not traced, not cached.
    void ExecControl(const QString& sql);

    // --- opening per backend (BackendOpen.cpp)
    void OpenSqlite(const QString& path);
    void OpenOdbc(const QString& connectionString);
    // The write-ahead switch, made before the first write and not before.
    void PrepareFirstWrite();
    void KeepFileAsItIsOnClose();

    // --- a preview's links (PreviewLinks.cpp)
    bool AdoptHeldLink();
    void HoldLink();

    // --- transactions on this backend (Connection.cpp)
    void BeginOutermost() override;
    void CommitOutermost() override;
    void RollbackOutermost() override;
    bool CanNest() const override { return driver_ == Driver::Sqlite; }
    void Savepoint(int number) override;
    void ReleaseSavepoint(int number) override;
    void RollbackToSavepoint(int number) override;
    // Opens a batch before a write where this backend batches.
    void EnsureBatch();

    void RequireOpen() const;
    // The capture attached to the link now open, and let go before it closes.
    void AttachCapture();
    void DetachCapture();
    // A statement's run with the capture told where it begins, and when it failed (the
    // database undid it).
    QueryLease RunStatement(const QString& sql, bool forRead);
    // Closes and forgets the Qt link.
    void DropLink();
    [[noreturn]] void Fail(const QString& what, const QString& detail, const QString& sql) const;

    QString name_;
    QString connectionString_;
    int commandTimeout_ = 30;
    int cursorLocation_ = adUseServer;
    bool open_ = false;
    Driver driver_ = Driver::Sqlite;
    schema::Dialect dialect_;
    QString qtName_;
    QString dbmsName_;
    QSqlDatabase db_;
    bool batching_ = false;
    bool writeAheadChecked_ = false;
    TransactionLevels levels_{*this, kBatchMillis};
    std::unordered_map<QString, std::unique_ptr<Prepared>> prepared_;
    NativeStatements native_;  // the big multi-row statements on the embedded backend
    std::shared_ptr<ChangeCapture> capture_;
};

}  // namespace velthorn::sql
