/*
 * Opens a connection for writing a demo database, either to a server through an ODBC connection
 * string or to a fresh SQLite file, and builds tables and rows on it. DatabaseWriter owns the
 * named connection, creates tables in the dialect that matches the target, and brackets the writes
 * in a transaction with Begin and Commit. RowInserter prepares one positional INSERT for a table
 * and binds a full row of values on each Insert. Every failure is thrown as a VelthornError that
 * carries the driver's message.
 */
#include "demo/DatabaseWriter.h"

#include <QFile>
#include <QSqlError>
#include <QStringList>
#include <atomic>

#include "base/Error.h"
#include "sql/ConnectionKinds.h"

namespace velthorn::demo {

namespace {
// Gives every writer its own connection name, because Qt keys connections by name. It is atomic,
// so writers created on different threads still get distinct numbers.
std::atomic<int> g_writers{0};

// Turns a false result into an exception that carries the context text and the driver's error
// text.
void Check(bool ok, const QSqlError& error, const QString& what) {
    if (!ok) throw VelthornError(what + ": " + error.text());
}
}  // namespace

DatabaseWriter::DatabaseWriter(const WriteTarget& target)
    : name_(QStringLiteral("velthorn-demo-writer-%1").arg(++g_writers)),
      server_(!target.odbc.isEmpty()) {
    if (server_) {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
        db_.setDatabaseName(target.odbc);
        // Passwords in the connection string are masked before it goes into the error text.
        Check(db_.open(), db_.lastError(), "cannot open " + sql::MaskPasswords(target.odbc));
        return;
    }
    // The file and its WAL and shared-memory companions are removed, so every writer starts from
    // an empty database and no stale -wal file is replayed onto the new one.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile::remove(target.sqliteFile + suffix);
    }
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db_.setDatabaseName(target.sqliteFile);
    Check(db_.open(), db_.lastError(), "cannot create " + target.sqliteFile);
    // A WAL journal and no syncing speed up the bulk writes of a generated database.
    Exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    Exec(QStringLiteral("PRAGMA synchronous=OFF"));
}

DatabaseWriter::~DatabaseWriter() {
    // db_ is replaced by an empty handle before removeDatabase, because Qt expects no QSqlDatabase
    // to refer to a connection when it is removed.
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

void DatabaseWriter::Exec(const QString& sql) {
    QSqlQuery query(db_);
    Check(query.exec(sql), query.lastError(), sql);
}

void DatabaseWriter::Create(const schema::TableDef& table) {
    if (server_) {
        // On a server the database must not already hold a table of that name; names are compared
        // case-insensitively.
        for (const QString& existing : db_.tables()) {
            if (existing.compare(table.name, Qt::CaseInsensitive) == 0) {
                throw VelthornError(QStringLiteral("the database already has a table %1: give an "
                                                   "empty database")
                                        .arg(table.name));
            }
        }
    }
    // A default-constructed Dialect is used for SQLite and Server() for ODBC, so the statements
    // match the target.
    const schema::Dialect flavor = server_ ? schema::Dialect::Server() : schema::Dialect();
    for (const QString& sql : schema::CreateStatements(table, flavor))
        Exec(sql);
}

void DatabaseWriter::Begin() {
    if (server_) {
        Check(db_.transaction(), db_.lastError(), QStringLiteral("begin"));
    } else {
        Exec(QStringLiteral("BEGIN"));
    }
}

void DatabaseWriter::Commit() {
    if (server_) {
        Check(db_.commit(), db_.lastError(), QStringLiteral("commit"));
    } else {
        Exec(QStringLiteral("COMMIT"));
    }
}

RowInserter::RowInserter(DatabaseWriter& writer, schema::TableDef table)
    : table_(std::move(table)), query_(writer.database()) {
    QStringList marks;
    for (size_t i = 0; i < table_.columns.size(); ++i) {
        // Names are kept in lower case so that Set finds a column whatever its case. The value is
        // the column's position among the placeholders.
        index_.insert(table_.columns[i].name.toLower(), static_cast<int>(i));
        marks << QStringLiteral("?");
    }
    // There is no column list, so the values go in the table's column order, and values_ must keep
    // that order.
    const QString sql = "INSERT INTO " + table_.name + " VALUES (" + marks.join(", ") + ")";
    Check(query_.prepare(sql), query_.lastError(), sql);
    Reset();
}

void RowInserter::Reset() {
    // Text columns default to "" and all others to 0, so a column that is never Set is not stored
    // as NULL.
    values_.assign(table_.columns.size(), QVariant());
    for (size_t i = 0; i < table_.columns.size(); ++i) {
        values_[i] = table_.columns[i].type == schema::ColumnType::Text ? QVariant(QString(""))
                                                                        : QVariant(qlonglong(0));
    }
}

RowInserter& RowInserter::Set(const QString& column, const QVariant& value) {
    const auto it = index_.constFind(column.toLower());
    if (it == index_.constEnd()) {
        throw VelthornError(QStringLiteral("table %1 has no column %2").arg(table_.name, column));
    }
    // A null text would be stored as NULL; the tool's tables hold empty texts instead.
    if (value.typeId() == QMetaType::QString && value.toString().isNull()) {
        values_[static_cast<size_t>(*it)] = QString(QLatin1String(""));
    } else {
        values_[static_cast<size_t>(*it)] = value;
    }
    return *this;
}

void RowInserter::Insert() {
    for (size_t i = 0; i < values_.size(); ++i)
        query_.bindValue(static_cast<int>(i), values_[i]);
    Check(query_.exec(), query_.lastError(), "insert into " + table_.name);
    // After each insert the values go back to their defaults, so a value set for one row never
    // carries over to the next.
    Reset();
}

}  // namespace velthorn::demo
