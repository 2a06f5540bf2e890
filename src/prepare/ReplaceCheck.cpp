/*
 * Decides whether an existing file at a path may be replaced by a new price list.
 * RequireReplaceable returns at once when nothing is there and refuses a file that has a -wal or
 * -journal companion beside it. It then gets the file's tables from TablesOf and refuses a product
 * database or any database without PriceList_Count. TablesOf opens a Qt SQL connection of its own,
 * read-only and immutable, and removes that connection before raising.
 */
#include "prepare/ReplaceCheck.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <atomic>

#include "base/Error.h"

namespace velthorn::prepare {

namespace {
// Each check gets its own connection name, since Qt keys its connections by name. The counter is
// atomic, so checks made at the same time on different threads never share a name.
std::atomic<int> g_checks{0};

// The file's table names; raises when it is no SQLite database.
QStringList TablesOf(const QString& path) {
    const QString name = QStringLiteral("velthorn-replace-check-%1").arg(++g_checks);
    QStringList tables;
    QString failure;
    {
        // The connection and query live in an inner scope so that both are gone before
        // removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Read as it lies on disk, without taking locks or touching the file in any way.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        // The connect options ask for a URI, so the path is made absolute and written as a
        // percent-encoded file: URI before the immutable flag is added.
        db.setDatabaseName(
            QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
            QStringLiteral("?immutable=1"));
        if (db.open()) {
            QSqlQuery query(db);
            // A file that is not SQLite can still open here; SQLite reports "not a database" only
            // at this first query.
            if (query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
                while (query.next())
                    tables << query.value(0).toString();
            } else {
                failure = query.lastError().text();
            }
        } else {
            failure = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // The error is raised only once the connection has been removed.
    if (!failure.isEmpty()) {
        throw VelthornError(QStringLiteral("%1 exists and is no price list (%2); name a new file, "
                                           "or move it away first")
                                .arg(path, failure));
    }
    return tables;
}
}  // namespace

void RequireReplaceable(const QString& path) {
    if (!QFileInfo::exists(path)) return;
    for (const char* companion : {"-wal", "-journal"}) {
        if (QFileInfo::exists(path + QLatin1String(companion))) {
            throw VelthornError(
                QStringLiteral("%1 is in use by another program, or was left "
                               "half-written (%1%2 is beside it); close that "
                               "program, or move the file away, before replacing it")
                    .arg(path, QLatin1String(companion)));
        }
    }
    const QStringList tables = TablesOf(path);
    // Tables are matched regardless of case, as SQLite names them.
    if (tables.contains(QStringLiteral("System"), Qt::CaseInsensitive)) {
        throw VelthornError(QStringLiteral("%1 is a product database; a price list never replaces "
                                           "one: name another file")
                                .arg(path));
    }
    if (!tables.contains(QStringLiteral("PriceList_Count"), Qt::CaseInsensitive)) {
        throw VelthornError(QStringLiteral("%1 is a database but no prepared price list (it has no "
                                           "PriceList_Count table); name a new file, or move it "
                                           "away first")
                                .arg(path));
    }
}

}  // namespace velthorn::prepare
