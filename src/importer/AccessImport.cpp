/*
 * Copies every user table of an Access file into a new SQLite file. mdbtools reads the catalog,
 * and each table's columns are declared with a mapped SQLite type. Each fetched row's bound column
 * buffers are then converted by Value and inserted through one prepared statement per table. All
 * tables go in one transaction on a named connection that is removed at the end, and any failure
 * deletes the new file. ImportAccess writes under WorkingName and renames with PutInPlace only
 * after CopyTables returns.
 */
#include "importer/AccessImport.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>
#include <vector>

extern "C" {
#include <mdbtools.h>
}

#include "base/Error.h"
#include "schema/Currency.h"

namespace velthorn::importer {

namespace {

// One Access column as it is copied. Its name becomes the SQLite column's name, and its mdbtools
// type chooses both the declared type and the conversion in Value. Value also needs the mdbtools
// column itself to read OLE data in full.
struct Column {
    QString name;
    int type;
    MdbColumn* mdb;
};

// Maps an mdbtools column type to the type name declared for the SQLite column. SQLite accepts any
// name here, so YESNO, CURRENCY and DATETIME stay as written. Text, memo, replication ids and any
// type not listed fall to TEXT.
QString SqliteType(int type) {
    switch (type) {
        case MDB_BOOL:
            return QStringLiteral("YESNO");
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_COMPLEX:
            return QStringLiteral("INTEGER");
        case MDB_MONEY:
            return QStringLiteral("CURRENCY");
        case MDB_FLOAT:
        case MDB_DOUBLE:
            return QStringLiteral("REAL");
        case MDB_NUMERIC:
            return QStringLiteral("NUMERIC");
        case MDB_DATETIME:
            return QStringLiteral("DATETIME");
        case MDB_BINARY:
        case MDB_OLE:
            return QStringLiteral("BLOB");
        default:
            return QStringLiteral("TEXT");
    }
}

// The types whose empty bound value Value keeps as empty text rather than null.
bool IsText(int type) {
    return type == MDB_TEXT || type == MDB_MEMO || type == MDB_REPID;
}

// Quotes an identifier for SQLite and doubles any double quote inside it. For example, a table
// named a"b becomes "a""b", so names with spaces or quotes stay one identifier.
QString Quoted(const QString& name) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Deleters that let unique_ptr close the Access file and free a table definition on every path
// out, throws included.
struct MdbCloser {
    void operator()(MdbHandle* handle) const { mdb_close(handle); }
};
struct TableFree {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};

// One value as it goes into SQLite: texts as they are, amounts exact, null where Access has none.
QVariant Value(const Column& column, const char* bound, int length, MdbHandle* mdb) {
    // OLE data is not in the bound buffer, so it is read in full from the file. No bytes, or a
    // failed read, give a null byte array rather than an empty one.
    if (column.type == MDB_OLE) {
        if (length == 0) return QVariant(QMetaType::fromType<QByteArray>());
        size_t size = 0;
        void* data = mdb_ole_read_full(mdb, column.mdb, &size);
        if (!data) return QVariant(QMetaType::fromType<QByteArray>());
        QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
        // The library's buffer is released with free once its bytes are copied into the
        // QByteArray.
        free(data);
        return bytes;
    }
    // The bound buffer holds the value as text of `length` bytes whatever the column type; the
    // cases below turn it back into a number where the column holds one.
    const QString text = QString::fromUtf8(bound, length);
    // Empty text and a missing value look the same here: a text column keeps it as empty text,
    // any other column as null.
    if (length == 0) return IsText(column.type) ? QVariant(QString(QLatin1String(""))) : QVariant();
    switch (column.type) {
        case MDB_MONEY:
        case MDB_NUMERIC:
            // Money and numeric values are parsed by Currency and stored as its text, never passed
            // through a double the way FLOAT and DOUBLE columns are.
            return schema::Currency::Parse(text.trimmed()).toString();
        case MDB_BOOL:
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_COMPLEX:
            // A text that is no number gives 0 here, as toLongLong does on failure.
            return text.trimmed().toLongLong();
        case MDB_FLOAT:
        case MDB_DOUBLE:
            return text.trimmed().toDouble();
        default:
            return text;
    }
}

// Runs one statement and raises with both the statement and SQLite's message, so a failure names
// what was being done.
void Exec(QSqlQuery& query, const QString& sql) {
    if (!query.exec(sql)) {
        throw VelthornError(QStringLiteral("%1: %2").arg(sql, query.lastError().text()));
    }
}

}  // namespace

QList<ImportedTable> CopyTables(const QString& accessFile, const QString& sqliteFile,
                                const std::function<void()>& alive) {
    // Both checks come before anything is opened, so a refusal leaves no file behind. The SQLite
    // file must be new because a failure deletes it.
    if (!QFileInfo(accessFile).isFile()) {
        throw VelthornError(QStringLiteral("Access file not found: %1").arg(accessFile));
    }
    if (QFileInfo::exists(sqliteFile)) {
        throw VelthornError(
            QStringLiteral("%1 exists already: give the name of a new file").arg(sqliteFile));
    }
    std::unique_ptr<MdbHandle, MdbCloser> mdb(
        mdb_open(QFile::encodeName(accessFile).constData(), MDB_NOFLAGS));
    if (!mdb)
        throw VelthornError(
            QStringLiteral("%1 is not an Access file mdbtools can read").arg(accessFile));
    // A file cut short ends in the middle of a page; its missing pages would read as empty.
    const qint64 size = QFileInfo(accessFile).size();
    // Example: with 4096-byte pages, a file of 10000 bytes leaves 1808 over and is refused. A page
    // size of 0 is refused before the modulo could divide by zero.
    if (mdb->fmt->pg_size == 0 || size % mdb->fmt->pg_size != 0) {
        throw VelthornError(QStringLiteral("%1 is damaged: it ends in the middle of a page (it "
                                           "was cut short)")
                                .arg(accessFile));
    }
    // Every row takes some bytes of the file: more rows than that means the reader is going
    // round in circles through damaged pages.
    const qint64 mostRows = size / 4;
    // Dates are bound as text in this form and go into the DATETIME columns as such.
    mdb_set_date_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE)) {
        throw VelthornError(QStringLiteral("cannot read the tables of %1").arg(accessFile));
    }
    // The first sign of life comes once the catalog is read, before the row copying starts.
    if (alive) alive();
    // A named connection, so that removeDatabase below drops exactly this one and not the
    // program's default connection.
    const QString connection = QStringLiteral("velthorn-import");
    QList<ImportedTable> imported;
    qint64 rowsRead = 0;
    try {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(sqliteFile);
        if (!db.open()) throw VelthornError(db.lastError().text());
        QSqlQuery query(db);
        // A new file, removed whole when the copy fails: it needs no journal beside it.
        Exec(query, QStringLiteral("PRAGMA journal_mode=OFF"));
        // One transaction covers all tables. Either the whole copy commits, or on a throw nothing
        // is committed and the file is removed anyway.
        Exec(query, QStringLiteral("BEGIN"));
        for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            // Only user tables are copied. Other catalog objects and system tables are skipped, as
            // is any table whose definition cannot be read.
            if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry)) continue;
            std::unique_ptr<MdbTableDef, TableFree> table(mdb_read_table(entry));
            if (!table) continue;
            mdb_read_columns(table.get());
            // Columns are read before they are bound, and the rewind starts the fetch at the
            // table's first row.
            mdb_rewind_table(table.get());

            std::vector<Column> columns;
            QStringList definitions, marks;
            for (unsigned int c = 0; c < table->num_cols; ++c) {
                auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
                columns.push_back({QString::fromUtf8(column->name), column->col_type, column});
                definitions << Quoted(columns.back().name) + " " + SqliteType(column->col_type);
                marks << QStringLiteral("?");
            }
            const QString name = QString::fromUtf8(table->name);
            Exec(query, "CREATE TABLE " + Quoted(name) + " (" + definitions.join(", ") + ")");
            QSqlQuery insert(db);
            if (!insert.prepare("INSERT INTO " + Quoted(name) + " VALUES (" + marks.join(", ") +
                                ")")) {
                throw VelthornError(insert.lastError().text());
            }
            // Each column gets one buffer of MDB_BIND_SIZE bytes, which mdbtools fills on each
            // fetch; `lengths` receives each value's byte count, 0 for none.
            std::vector<std::vector<char>> buffers(columns.size(),
                                                   std::vector<char>(MDB_BIND_SIZE));
            std::vector<int> lengths(columns.size(), 0);
            // Every column is bound, OLE ones too: their bound header tells where the data is.
            for (size_t c = 0; c < columns.size(); ++c) {
                // mdbtools numbers columns from 1, while the vectors count from 0.
                mdb_bind_column(table.get(), static_cast<int>(c + 1), buffers[c].data(),
                                &lengths[c]);
            }
            ImportedTable result{name, 0};
            while (mdb_fetch_row(table.get())) {
                for (size_t c = 0; c < columns.size(); ++c) {
                    // Binding by position in column order matches the VALUES list of one ? per
                    // column.
                    insert.bindValue(static_cast<int>(c),
                                     Value(columns[c], buffers[c].data(), lengths[c], mdb.get()));
                }
                if (!insert.exec()) {
                    throw VelthornError(
                        QStringLiteral("table %1: %2").arg(name, insert.lastError().text()));
                }
                ++result.rows;
                // rowsRead counts rows across all tables and is tested before it is raised. So
                // alive runs at the file's very first row and then after each thousand, not at the
                // start of each table.
                if (alive && rowsRead % 1000 == 0) alive();
                if (++rowsRead > mostRows) {
                    throw VelthornError(QStringLiteral("%1 is damaged: its tables hold more rows "
                                                       "than the file has room for")
                                            .arg(accessFile));
                }
            }
            imported << result;
        }
        Exec(query, QStringLiteral("COMMIT"));
        // The query and database handles are let go before removeDatabase, which Qt wants with no
        // handle of the connection still alive.
        query = QSqlQuery();
        db.close();
        db = QSqlDatabase();
    } catch (...) {
        QSqlDatabase::removeDatabase(connection);
        QFile::remove(sqliteFile);
        throw;
    }
    QSqlDatabase::removeDatabase(connection);
    return imported;
}

QList<ImportedTable> ImportAccess(const QString& accessFile, const QString& sqliteFile) {
    if (QFileInfo::exists(sqliteFile)) {
        throw VelthornError(
            QStringLiteral("%1 exists already: give the name of a new file").arg(sqliteFile));
    }
    // Any file already under the working name is removed first, since CopyTables refuses a file
    // that exists.
    const QString part = WorkingName(sqliteFile);
    QFile::remove(part);
    const QList<ImportedTable> imported = CopyTables(accessFile, part);
    // The real name appears only once the copy is complete.
    PutInPlace(part, sqliteFile);
    return imported;
}

// Example: prices.sqlite is written as prices.sqlite.part.
QString WorkingName(const QString& sqliteFile) {
    return sqliteFile + QStringLiteral(".part");
}

void PutInPlace(const QString& part, const QString& sqliteFile) {
    // A rename never replaces a file that appeared meanwhile.
    if (!QFile::rename(part, sqliteFile)) {
        // The copy is dropped when the rename fails, so no file is left under either name.
        QFile::remove(part);
        throw VelthornError(QStringLiteral("cannot put the copy in place as %1").arg(sqliteFile));
    }
}

}  // namespace velthorn::importer
