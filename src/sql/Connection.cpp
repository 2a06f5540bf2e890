// The connection's properties, its open and close, and its transactions.
#include "sql/Connection.h"

#include <sqlite3.h>
#include <QSqlQuery>
#include <atomic>

#include "base/Error.h"
#include "sql/ChangeCapture.h"
#include "sql/QtLinks.h"
#include "sql/StatementTrace.h"

namespace velthorn::sql {

namespace {
// A function-local static exists at its first use, whatever the order of static initialization.
// One hook serves every connection.
Connection::OpenHook& Hook() {
    static Connection::OpenHook hook;
    return hook;
}
// Makes each Qt connection name unique, for example "velthorn-main-3". Being atomic, it gives no
// two concurrent opens the same number.
std::atomic<int> g_connectionCounter{0};
}  // namespace

void Connection::SetOpenHook(OpenHook hook) {
    Hook() = std::move(hook);
}

Connection::Connection(QString name) : name_(std::move(name)) {}

// Close can throw when undoing a transaction fails. A destructor must not throw, so the error is
// swallowed.
Connection::~Connection() {
    if (open_) {
        try {
            Close();
        } catch (...) {
            // A connection dropped with the program: nothing left to report to.
        }
    }
}

void Connection::setConnectionString(const QString& value) {
    if (open_) {
        throw VelthornError(
            QStringLiteral(
                "%1: operation is not allowed when the object is open (connection string)")
                .arg(name_));
    }
    StatementTrace::Event(name_, "ConnectionString = " + value);
    connectionString_ = value;
}

void Connection::setCommandTimeout(int seconds) {
    StatementTrace::Event(name_, "CommandTimeout = " + QString::number(seconds));
    commandTimeout_ = seconds;
}

void Connection::setCursorLocation(int location) {
    StatementTrace::Event(name_, "CursorLocation = " + QString::number(location));
    cursorLocation_ = location;
}

// Order matters: the open hook sees the connection string first, a preview may adopt its held
// link, and the capture is attached last, once open_ is true. A preview pushes a Hold level and
// turns batching off.
void Connection::Open(const QString& connectionString, const QString&, const QString&, int) {
    if (open_) {
        throw VelthornError(
            QStringLiteral("%1: operation is not allowed when the object is open").arg(name_));
    }
    if (!connectionString.isEmpty()) connectionString_ = connectionString;
    StatementTrace::Event(name_, "Open " + connectionString_);
    if (Hook()) Hook()(*this, connectionString_);
    // Returns at once on this path, with none of the steps below.
    if (PreviewActive() && AdoptHeldLink()) return;
    const OpenTarget target = ResolveTarget(connectionString_);
    if (PreviewActive() && target.driver != Driver::Sqlite) {
        throw VelthornError(QStringLiteral(
            "a preview is not possible on this database: its driver cannot undo a whole run "
            "while keeping each row's own transaction (no savepoints); nothing was changed"));
    }
    driver_ = target.driver;
    qtName_ = QStringLiteral("velthorn-%1-%2").arg(name_).arg(++g_connectionCounter);
    if (driver_ == Driver::Sqlite) {
        OpenSqlite(target.target);
        dialect_ = schema::Dialect();
    } else {
        OpenOdbc(target.target);
        dialect_ = schema::Dialect::ForOdbc(dbmsName_, target.sqlServerKind);
    }
    open_ = true;
    levels_.Forget();
    if (PreviewActive()) {
        batching_ = false;
        levels_.Push(TransactionLevels::Level::Hold);
    }
    AttachCapture();
}

// The old capture is detached before the swap, so that no hook on an open handle points at a
// replaced capture.
void Connection::SetChangeCapture(std::shared_ptr<ChangeCapture> capture) {
    if (open_) DetachCapture();
    capture_ = std::move(capture);
    if (open_) AttachCapture();
}

void Connection::AttachCapture() {
    if (!capture_) return;
    // Only a SQLite connection passes a handle. An ODBC one is named by its DBMS for the sink's
    // message.
    capture_->Attach(*this, driver_ == Driver::Sqlite ? SqliteHandleOf(db_) : nullptr,
                     driver_ == Driver::Sqlite ? QStringLiteral("SQLite")
                                               : QStringLiteral("ODBC (%1)").arg(dbmsName_));
}

void Connection::DetachCapture() {
    if (capture_) capture_->Detach();
}

// The unwind failure is kept, not thrown, so that the link is still dropped before the error is
// raised. A preview whose unwind succeeded returns early and keeps its link.
void Connection::Close() {
    RequireOpen();
    StatementTrace::Event(name_, QStringLiteral("Close"));
    // A transaction of the caller still open here was not completed: it is undone. What the
    // batch holds was completed and is committed.
    QString failure;
    try {
        levels_.Unwind();
    } catch (const VelthornError& error) {
        failure = error.message();
    }
    if (levels_.HoldsPreview() && failure.isEmpty()) {
        // A preview keeps the link, and its transaction, for the next open.
        DetachCapture();
        HoldLink();
        return;
    }
    levels_.Abandon();
    DetachCapture();
    prepared_.clear();
    native_.Clear();
    DropLink();
    open_ = false;
    if (!failure.isEmpty()) throw VelthornError(failure);
}

void Connection::RequireOpen() const {
    if (!open_) {
        throw VelthornError(
            QStringLiteral("%1: operation is not allowed when the object is closed").arg(name_));
    }
}

// Always throws. For example, "cannot commit on main: <detail>", followed by a statement line only
// when `sql` is given.
void Connection::Fail(const QString& what, const QString& detail, const QString& sql) const {
    QString message = QStringLiteral("%1 on %2: %3").arg(what, name_, detail);
    if (!sql.isEmpty()) message += QStringLiteral("\nstatement: ") + sql;
    throw VelthornError(message);
}

// --- transactions

void Connection::BeginOutermost() {
    if (driver_ == Driver::Sqlite) {
        // Take the write lock at once: waiting for another writer happens here, within the
        // command time-out, and never half-way through a row.
        ExecControl(QStringLiteral("BEGIN IMMEDIATE"));
    } else if (!db_.transaction()) {
        Fail(QStringLiteral("cannot begin a transaction"), ErrorText(db_.lastError()), {});
    }
}

void Connection::CommitOutermost() {
    if (driver_ == Driver::Sqlite) {
        ExecControl(QStringLiteral("COMMIT"));
    } else if (!db_.commit()) {
        Fail(QStringLiteral("cannot commit"), ErrorText(db_.lastError()), {});
    }
}

void Connection::RollbackOutermost() {
    if (driver_ == Driver::Sqlite) {
        ExecControl(QStringLiteral("ROLLBACK"));
    } else if (!db_.rollback()) {
        Fail(QStringLiteral("cannot roll back"), ErrorText(db_.lastError()), {});
    }
}

// The savepoint is named "v" followed by its number, e.g. v2. The capture hears of it only after
// the SQL has succeeded.
void Connection::Savepoint(int number) {
    ExecControl(QStringLiteral("SAVEPOINT v%1").arg(number));
    if (capture_) capture_->SavepointBegun(number);
}

void Connection::ReleaseSavepoint(int number) {
    ExecControl(QStringLiteral("RELEASE v%1").arg(number));
    if (capture_) capture_->SavepointReleased(number);
}

// SQLite keeps the savepoint open after ROLLBACK TO, so RELEASE follows to end it. The capture is
// told in between.
void Connection::RollbackToSavepoint(int number) {
    ExecControl(QStringLiteral("ROLLBACK TO v%1").arg(number));
    if (capture_) capture_->SavepointRolledBack(number);
    ExecControl(QStringLiteral("RELEASE v%1").arg(number));
}

// PrepareFirstWrite runs before the batch transaction is begun, and only when batching.
void Connection::EnsureBatch() {
    if (!batching_) return;
    PrepareFirstWrite();
    levels_.EnsureBatch();
}

void Connection::BeginTrans() {
    RequireOpen();
    StatementTrace::Event(name_, QStringLiteral("BeginTrans"));
    EnsureBatch();
    levels_.Push(TransactionLevels::Level::Row);
}

void Connection::CommitTrans() {
    RequireOpen();
    StatementTrace::Event(name_, QStringLiteral("CommitTrans"));
    if (!levels_.InRow()) {
        throw VelthornError(QStringLiteral("%1: no transaction is open to commit").arg(name_));
    }
    // The row level is committed first, and the batch is committed after it only when due.
    levels_.CommitTop();
    levels_.CommitBatchIfDue();
}

void Connection::RollbackTrans() {
    RequireOpen();
    StatementTrace::Event(name_, QStringLiteral("RollbackTrans"));
    if (!levels_.InRow()) {
        throw VelthornError(QStringLiteral("%1: no transaction is open to roll back").arg(name_));
    }
    levels_.RollbackTop();
}

bool Connection::InTransaction() const {
    return levels_.InRow();
}

void Connection::CommitBatch() {
    if (open_) levels_.CommitBatch();
}

QString Connection::sqliteFile() const {
    return open_ && driver_ == Driver::Sqlite ? db_.databaseName() : QString();
}

sqlite3* Connection::sqliteHandle() const {
    return open_ && driver_ == Driver::Sqlite ? SqliteHandleOf(db_) : nullptr;
}

QStringList Connection::Tables() const {
    RequireOpen();
    return db_.tables(QSql::Tables);
}

// Returns false for a closed or ODBC connection. Otherwise it is true when SQLite is in
// autocommit, with no transaction open.
bool Connection::AtRest() const {
    sqlite3* handle = sqliteHandle();
    return handle && sqlite3_get_autocommit(handle) != 0;
}

}  // namespace velthorn::sql
