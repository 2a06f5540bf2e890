// Opening a connection on its backend: a SQLite file through Qt's SQLite driver, anything else
// through Qt's ODBC driver with the exact connection string.
#include <sqlite3.h>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>

#include "base/Error.h"
#include "sql/Connection.h"
#include "sql/OdbcSettings.h"
#include "sql/QtLinks.h"
#include "sql/StatementTrace.h"

namespace velthorn::sql {

void Connection::OpenSqlite(const QString& path) {
    const QFileInfo info(path);
    if (!info.isWritable()) {
        throw VelthornError(QStringLiteral("the database file %1 is read-only").arg(path));
    }
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), qtName_);
    db_.setDatabaseName(path);
    // The command time-out is how long a statement waits for a lock another program holds.
    db_.setConnectOptions(
        QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(0, commandTimeout_) * 1000));
    if (!db_.open()) {
        const QString detail = db_.lastError().text();
        DropLink();
        throw VelthornError(QStringLiteral("cannot open %1: %2").arg(path, detail));
    }
    if (PreviewActive()) KeepFileAsItIsOnClose();
    dbmsName_ = QStringLiteral("SQLite");
    batching_ = true;
    writeAheadChecked_ = false;
    open_ = true;  // so that the control statements below may run
    try {
        // With synchronous NORMAL a commit costs no disk flush; a crash can lose the last
        // commits but never corrupts the file, and a second run redoes what was lost.
        ExecControl(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // A page cache of 32 MB keeps a chunk's part rows and work tables in memory instead of
        // reading their pages again from the operating system.
        ExecControl(QStringLiteral("PRAGMA cache_size=-32768"));
        // Reading the schema proves the file is a database before anything relies on it.
        ExecControl(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (...) {
        open_ = false;
        DropLink();
        throw;
    }
}

void Connection::PrepareFirstWrite() {
    if (writeAheadChecked_) return;
    writeAheadChecked_ = true;
    // Before the first write, and not before: write-ahead logging lets a shop's application
    // read while the run writes, and the file keeps it afterwards. A read in progress in another
    // program at this moment is waited for, up to the command time-out; where the switch cannot
    // be made (that read goes on, or the file system does not allow it) the run works in the
    // file's own journal mode, where a reader can hold up its commits.
    QSqlQuery mode(db_);
    if (mode.exec(QStringLiteral("PRAGMA main.journal_mode=WAL")) && mode.next()) {
        StatementTrace::Event(name_, QStringLiteral("JournalMode = ") + mode.value(0).toString());
    }
}

void Connection::OpenOdbc(const QString& connectionString) {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), qtName_);
    if (!db_.isValid()) {
        DropLink();
        throw VelthornError(QStringLiteral("the ODBC database driver of Qt is not installed"));
    }
    db_.setDatabaseName(connectionString);
    db_.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                              .arg(qMax(0, commandTimeout_)));
    if (!db_.open()) {
        QString detail = MaskPasswords(db_.lastError().text());
        DropLink();
        if (connectionString.contains(QStringLiteral("Microsoft Access Driver"),
                                      Qt::CaseInsensitive) &&
            (detail.contains(QStringLiteral("not found"), Qt::CaseInsensitive) ||
             detail.contains(QStringLiteral("no default driver"), Qt::CaseInsensitive))) {
            detail = QStringLiteral(
                         "no Microsoft Access ODBC driver is installed on this machine; convert "
                         "the Access file with 'velthorn --import-access FILE OUT.db' (mdbtools) "
                         "and use the copy (%1)")
                         .arg(detail);
        }
        throw VelthornError(QStringLiteral("cannot open the ODBC connection: %1").arg(detail));
    }
    try {
        SetQueryTimeout(db_, qMax(0, commandTimeout_));
    } catch (...) {
        DropLink();
        throw;
    }
    StatementTrace::Event(name_, QStringLiteral("QueryTimeout = %1").arg(commandTimeout_));
    dbmsName_ = DbmsName(db_);
    batching_ = false;
}

// A preview leaves the file byte for byte as it was: SQLite would otherwise fold a write-ahead log
// it finds into the file when the last connection closes. Qt's SQLite driver hands out its handle;
// it is only used where Qt and this program share one SQLite library.
void Connection::KeepFileAsItIsOnClose() {
    if (sqlite3* sqlite = SqliteHandleOf(db_))
        sqlite3_db_config(sqlite, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void Connection::DropLink() {
    DropQtLink(db_, qtName_);
}

}  // namespace velthorn::sql
