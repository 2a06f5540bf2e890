/*
 * Runs statements that return no rows directly on the SQLite handle behind a Qt connection,
 * keeping one prepared statement per statement text. Execute finds the handle, prepares or reuses
 * the cached statement, binds, steps to the end and resets it for the next call. Clear and the
 * destructor finalize every cached statement. Builds without VELTHORN_SHARED_SQLITE never find a
 * handle, so Execute gives nothing there.
 */
#include "sql/NativeStatements.h"

#include <sqlite3.h>
#include <QSqlDriver>

#include "base/Error.h"

namespace velthorn::sql {

namespace {
// Shapes are a handful per pass (a full batch and the last one of each table); the cap only
// guards against surprises.
constexpr size_t kMaxPrepared = 64;

QString Message(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral(" (Unable to execute statement)");
}

// The values bound as Qt's driver binds them: texts as UTF-16, whole numbers as 64-bit integers,
// other numbers as doubles.
int Bind(sqlite3_stmt* statement, int index, const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QString: {
            const QString& text = *static_cast<const QString*>(value.constData());
            // SQLITE_STATIC binds a pointer into the caller's value without a copy. The pointer
            // stays valid because the shape's values outlive the step loop, and the bindings are
            // cleared before Execute returns. The length is in bytes, two per UTF-16 unit.
            return sqlite3_bind_text16(statement, index, text.utf16(),
                                       static_cast<int>(text.size() * sizeof(char16_t)),
                                       SQLITE_STATIC);
        }
        case QMetaType::LongLong:
            return sqlite3_bind_int64(statement, index, value.toLongLong());
        case QMetaType::Double:
            return sqlite3_bind_double(statement, index, value.toDouble());
        case QMetaType::Bool:
            return sqlite3_bind_int(statement, index, value.toBool() ? 1 : 0);
        default:
            if (value.userType() == qMetaTypeId<schema::Currency>()) {
                // As its literal would read (Currency.h).
                const schema::Currency amount = value.value<schema::Currency>();
                if (amount.whole())
                    return sqlite3_bind_int64(statement, index, amount.wholeValue());
                return sqlite3_bind_double(statement, index, amount.realValue());
            }
            if (value.isNull()) return sqlite3_bind_null(statement, index);
            const QString text = value.toString();
            // The converted text is local, so SQLITE_TRANSIENT makes SQLite take its own copy.
            return sqlite3_bind_text16(statement, index, text.utf16(),
                                       static_cast<int>(text.size() * sizeof(char16_t)),
                                       SQLITE_TRANSIENT);
    }
}
}  // namespace

sqlite3* SqliteHandleOf(const QSqlDatabase& db) {
#if VELTHORN_SHARED_SQLITE
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The type name is checked before the cast, so a handle from another driver gives null instead
    // of a wrong pointer.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(handle.constData());
#else
    Q_UNUSED(db);
#endif
    return nullptr;
}

void NativeStatements::Finalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

NativeStatements::~NativeStatements() {
    Clear();
}

bool NativeStatements::Available() {
#if VELTHORN_SHARED_SQLITE
    return true;
#else
    return false;
#endif
}

std::optional<qint64> NativeStatements::Execute(const QSqlDatabase& db, const SqlShape& shape) {
    sqlite3* handle = SqliteHandleOf(db);
    // Passing -1 reads the limit without changing it. With a limit of 32766, a shape of 40000
    // values gives nothing, and the caller must run the statement another way.
    if (!handle || shape.values.size() > sqlite3_limit(handle, SQLITE_LIMIT_VARIABLE_NUMBER, -1))
        return std::nullopt;
    auto it = prepared_.find(shape.text);
    if (it == prepared_.end()) {
        // A full cache is emptied at once, finalizing every statement, rather than dropping one
        // entry.
        if (prepared_.size() >= kMaxPrepared) prepared_.clear();
        sqlite3_stmt* raw = nullptr;
        const QByteArray text = shape.text.toUtf8();
        if (sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &raw,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            throw VelthornError(Message(handle));
        }
        it = prepared_.emplace(shape.text, std::unique_ptr<sqlite3_stmt, Finalizer>(raw)).first;
    }
    sqlite3_stmt* statement = it->second.get();
    int rc = SQLITE_OK;
    for (int i = 0; i < shape.values.size() && rc == SQLITE_OK; ++i)
        rc = Bind(statement, i + 1, shape.values[i]);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        }
    }
    // The change count and the message are read before the reset. The statement is reset and
    // unbound even on failure, so the cached entry stays usable.
    const qint64 changes = sqlite3_changes64(handle);
    const QString failure = rc == SQLITE_DONE ? QString() : Message(handle);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (!failure.isEmpty()) throw VelthornError(failure);
    return changes;
}

void NativeStatements::Clear() {
    prepared_.clear();
}

}  // namespace velthorn::sql
