/*
 * Turns SQLite's pre-update, commit and roll-back hooks into calls on a RowChangeSink. Attach
 * registers all three hooks on a SQLite handle, reading the product's tables and columns once, or,
 * without a handle, hands the connection to a sink that reads tables itself or tells the sink the
 * changes are unseen. Each pre-update event passes through OnChange to HandOver, which keeps only
 * main-database product tables whose column count still matches, then gives the sink a
 * PreUpdateRow that reads values only when asked. A failure while handing a change over sets
 * lost_, and OnCommit then turns the commit into a roll-back.
 */
#include "sql/ChangeCapture.h"

#if VELTHORN_SHARED_SQLITE
// The system's SQLite is built with the pre-update hook; its header declares it only when asked.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#endif
#include <sqlite3.h>

#include <cstring>
#include <vector>

#include "base/Error.h"
#include "schema/JournalStatements.h"

namespace velthorn::sql {

namespace {

// Work tables of the engines and SQLite's own tables are no product rows.
bool PassedOver(const char* table) {
    // Only the prefix is compared, so "vt_rows" and "sqlite_sequence" are passed over while
    // "vtable" is not.
    return std::strncmp(table, "vt_", 3) == 0 || std::strncmp(table, "sqlite_", 7) == 0;
}

#if VELTHORN_SHARED_SQLITE
// A NULL, or any other type, reaches the default case and yields an empty StoredValue. The text
// pointer is fetched before its byte count so that the count is that of the UTF-8 form.
StoredValue ValueOf(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            return StoredValue::Integer(sqlite3_value_int64(value));
        case SQLITE_FLOAT:
            return StoredValue::Real(sqlite3_value_double(value));
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            return StoredValue::TextUtf8(QByteArray(text, sqlite3_value_bytes(value)));
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
            return StoredValue::Bytes(QByteArray(bytes, sqlite3_value_bytes(value)));
        }
        default:
            return {};
    }
}

// A value where SQLite holds it: nothing is copied.
RowImage::View ViewOf(sqlite3_value* value) {
    // The pointers lead into SQLite's own memory and are valid only while the pre-update callback
    // runs. A NULL value leaves the view's default kind.
    RowImage::View view;
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            view.kind = StoredValue::Kind::Integer;
            view.integer = sqlite3_value_int64(value);
            break;
        case SQLITE_FLOAT:
            view.kind = StoredValue::Kind::Real;
            view.real = sqlite3_value_double(value);
            break;
        case SQLITE_TEXT:
            view.kind = StoredValue::Kind::Text;
            view.bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
            view.size = sqlite3_value_bytes(value);
            break;
        case SQLITE_BLOB:
            view.kind = StoredValue::Kind::Bytes;
            view.bytes = static_cast<const char*>(sqlite3_value_blob(value));
            view.size = sqlite3_value_bytes(value);
            break;
        default:
            break;
    }
    return view;
}

// The same kind and content, compared where they lie (most writes leave most columns as they
// were: nothing is copied for them).
bool Same(sqlite3_value* a, sqlite3_value* b) {
    // Values of different storage classes never match, so integer 1 and real 1.0 count as changed.
    // Two NULLs reach the default case and count as the same.
    const int kind = sqlite3_value_type(a);
    if (kind != sqlite3_value_type(b)) return false;
    switch (kind) {
        case SQLITE_INTEGER:
            return sqlite3_value_int64(a) == sqlite3_value_int64(b);
        case SQLITE_FLOAT:
            return sqlite3_value_double(a) == sqlite3_value_double(b);
        case SQLITE_TEXT: {
            const unsigned char* ta = sqlite3_value_text(a);
            const unsigned char* tb = sqlite3_value_text(b);
            const int na = sqlite3_value_bytes(a);
            return na == sqlite3_value_bytes(b) && std::memcmp(ta, tb, na) == 0;
        }
        case SQLITE_BLOB: {
            const void* ba = sqlite3_value_blob(a);
            const void* bb = sqlite3_value_blob(b);
            const int na = sqlite3_value_bytes(a);
            // A zero-length blob may come back as a null pointer, so memcmp is skipped then.
            return na == sqlite3_value_bytes(b) && (na == 0 || std::memcmp(ba, bb, na) == 0);
        }
        default:
            return true;
    }
}

// This has the plain C signature SQLite calls. `capture` is the pointer Attach registered, and the
// row ids are not used.
void OnPreUpdate(void* capture, sqlite3*, int operation, const char* database, const char* table,
                 sqlite3_int64, sqlite3_int64) {
    static_cast<ChangeCapture*>(capture)->OnChange(operation, database, table);
}

// The return value goes straight back to SQLite, where non-zero makes the commit roll back.
int OnCommitHook(void* capture) {
    return static_cast<ChangeCapture*>(capture)->OnCommit();
}

void OnRollbackHook(void* capture) {
    static_cast<ChangeCapture*>(capture)->OnRollback();
}

// The rows of a statement on the handle, each its first column as text.
QStringList FirstColumn(sqlite3* sqlite, const QString& sql, const QString& bound = QString()) {
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(sqlite, text.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(sqlite));
        sqlite3_finalize(statement);
        throw VelthornError(
            QStringLiteral("cannot read the tables of the product database: %1").arg(message));
    }
    const QByteArray value = bound.toUtf8();
    if (!bound.isNull()) sqlite3_bind_text(statement, 1, value.constData(), -1, SQLITE_STATIC);
    QStringList rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    return rows;
}
#endif

}  // namespace

// Unhooking here stops SQLite from calling into a destroyed capture.
ChangeCapture::~ChangeCapture() {
    Unhook();
}

bool ChangeCapture::Available() {
#if VELTHORN_SHARED_SQLITE
    return true;
#else
    return false;
#endif
}

// Unhooks first, so the hooks are registered on one handle at a time. The table list is read only
// at the first Attach that has a handle; later attaches reuse it. Without a handle, a sink that
// reads tables is given the connection later, in BeforeWrite.
void ChangeCapture::Attach(Connection& connection, sqlite3* sqlite, const QString& backend) {
    Unhook();
    reading_ = nullptr;
    tablesTaken_ = false;
#if VELTHORN_SHARED_SQLITE
    if (sqlite) {
        sqlite_ = sqlite;
        if (!tablesRead_) ReadTables();
        sqlite3_preupdate_hook(sqlite_, &OnPreUpdate, this);
        sqlite3_commit_hook(sqlite_, &OnCommitHook, this);
        sqlite3_rollback_hook(sqlite_, &OnRollbackHook, this);
        return;
    }
#else
    Q_UNUSED(sqlite);
#endif
    if (!sink_) return;
    if (sink_->ReadsTables()) {
        reading_ = &connection;
        return;
    }
#if VELTHORN_SHARED_SQLITE
    sink_->Unseen(
        QStringLiteral("the changes of a %1 connection are not seen row by row").arg(backend));
#else
    sink_->Unseen(QStringLiteral("this build does not see the row changes of %1").arg(backend));
#endif
}

void ChangeCapture::Detach() {
    Unhook();
    reading_ = nullptr;
    tablesTaken_ = false;
}

// Registering null callbacks stops SQLite from calling this object. last_ is cleared so that the
// next change looks its table up again.
void ChangeCapture::Unhook() {
#if VELTHORN_SHARED_SQLITE
    if (sqlite_) {
        sqlite3_preupdate_hook(sqlite_, nullptr, nullptr);
        sqlite3_commit_hook(sqlite_, nullptr, nullptr);
        sqlite3_rollback_hook(sqlite_, nullptr, nullptr);
    }
#endif
    sqlite_ = nullptr;
    last_ = nullptr;
}

// Once sink_ is null, HandOver returns at once and OnCommit lets commits through. Every connection
// notice is dropped as well.
void ChangeCapture::Forget() {
    Unhook();
    reading_ = nullptr;
    tablesTaken_ = false;
    sink_ = nullptr;
}

// Each table's columns are read with its name bound as the parameter. If FirstColumn throws,
// tablesRead_ stays false and the next Attach with a handle reads again; emplace leaves entries
// already read as they are.
void ChangeCapture::ReadTables() {
#if VELTHORN_SHARED_SQLITE
    for (const QString& name : FirstColumn(sqlite_, schema::journal::SelectProductTables())) {
        const std::string key = name.toStdString();
        Table table{key, name, FirstColumn(sqlite_, schema::journal::SelectColumnsOf(), name),
                    PassedOver(key.c_str())};
        tables_.emplace(key, std::move(table));
    }
    tablesRead_ = true;
#endif
}

// Pointers to unordered_map values stay valid across insertions, so last_ and maskTable_ survive
// the emplace below. A name not known is entered as passed over with no columns, so its later
// events return early.
const ChangeCapture::Table& ChangeCapture::TableNamed(const char* name) {
    if (last_ && last_->key == name) return *last_;
    auto it = tables_.find(name);
    if (it == tables_.end()) {
        // Made after the run began: none of the product's own.
        it = tables_.emplace(name, Table{name, QString::fromUtf8(name), {}, true}).first;
    }
    last_ = &it->second;
    return *last_;
}

// An exception must not cross SQLite's C frames. Any failure marks the transaction so that it
// cannot commit.
void ChangeCapture::OnChange(int operation, const char* database, const char* table) {
    // Called by SQLite: nothing may escape from here.
    try {
        HandOver(operation, database, table);
    } catch (...) {
        lost_ = true;
    }
}

#if VELTHORN_SHARED_SQLITE
namespace {
// The row SQLite is about to write, read through its pre-update interface.
class PreUpdateRow : public RowImage {
  public:
    // `set`: per column, whether the statement may change it (null: any column may).
    PreUpdateRow(sqlite3* sqlite, int count, const std::vector<char>* set = nullptr)
        : sqlite_(sqlite), count_(count), set_(set) {}
    int count() const override { return count_; }
    StoredValue Before(int column) const override { return ValueOf(Old(column)); }
    StoredValue After(int column) const override { return ValueOf(New(column)); }
    View BeforeView(int column) const override { return ViewOf(Old(column)); }
    View AfterView(int column) const override { return ViewOf(New(column)); }
    // With the mask {0,1,0}, column 0 returns false at once and its values are never fetched.
    bool Changed(int column) const override {
        // A column the statement does not set keeps its value: nothing is read of it.
        if (set_ && !(*set_)[static_cast<size_t>(column)]) return false;
        return !Same(Old(column), New(column));
    }

  private:
    // SQLite gives old values only for UPDATE and DELETE, and new values only for INSERT and
    // UPDATE.
    sqlite3_value* Old(int column) const {
        sqlite3_value* value = nullptr;
        sqlite3_preupdate_old(sqlite_, column, &value);
        return value;
    }
    sqlite3_value* New(int column) const {
        sqlite3_value* value = nullptr;
        sqlite3_preupdate_new(sqlite_, column, &value);
        return value;
    }
    sqlite3* sqlite_;
    int count_;
    const std::vector<char>* set_;
};
}  // namespace
#endif

void ChangeCapture::HandOver(int operation, const char* database, const char* table) {
#if VELTHORN_SHARED_SQLITE
    // A change in an attached database or in "temp" fails the "main" comparison and is dropped.
    if (!sink_ || std::strcmp(database, "main") != 0 || PassedOver(table)) return;
    const Table& shape = TableNamed(table);
    if (shape.passedOver) return;
    // For example, a table that gained a column after ReadTables no longer matches its recorded
    // column count and is skipped.
    const int count = sqlite3_preupdate_count(sqlite_);
    if (count != shape.columns.size()) return;  // not the table read at the start
    if (operation == SQLITE_UPDATE) {
        // A trigger's update (depth above 0) is not the statement's own.
        const PreUpdateRow row(sqlite_, count,
                               sqlite3_preupdate_depth(sqlite_) == 0 ? ColumnsSet(shape) : nullptr);
        sink_->Record(RowWrite::Update, shape.name, shape.columns, row);
    } else if (operation == SQLITE_INSERT) {
        sink_->Record(RowWrite::Insert, shape.name, shape.columns, PreUpdateRow(sqlite_, count));
    } else if (operation == SQLITE_DELETE) {
        sink_->Record(RowWrite::Delete, shape.name, shape.columns, PreUpdateRow(sqlite_, count));
    }
#else
    Q_UNUSED(operation);
    Q_UNUSED(database);
    Q_UNUSED(table);
#endif
}

// The statement text is parsed at most once per statement, at its first update. The mask is built
// once per table and reset by StatementStarts. For columns (id, price, name) and "UPDATE items SET
// Price = 1", the mask is {0,1,0}; the match is case-insensitive.
const std::vector<char>* ChangeCapture::ColumnsSet(const Table& table) {
    if (!statementRead_) {
        target_ = UpdateTargetOf(statement_);
        statementRead_ = true;
    }
    if (!target_ || target_->table.compare(table.name, Qt::CaseInsensitive) != 0) return nullptr;
    // An empty cached mask means a named column was missing, so every column may change.
    if (maskTable_ == &table) return mask_.empty() ? nullptr : &mask_;
    maskTable_ = &table;
    mask_.assign(static_cast<size_t>(table.columns.size()), 0);
    for (const QString& column : target_->columns) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < table.columns.size() && at < 0; ++i) {
            if (table.columns[i].compare(column, Qt::CaseInsensitive) == 0) at = i;
        }
        if (at < 0) {
            // A name this table does not have: no telling what it sets.
            mask_.clear();
            return nullptr;
        }
        mask_[static_cast<size_t>(at)] = 1;
    }
    return &mask_;
}

// lost_ is cleared so that the next transaction starts afresh. With no sink, the commit proceeds.
int ChangeCapture::OnCommit() {
    // Non-zero turns the commit into a roll-back: nothing is committed that is not journalled.
    if (lost_) {
        lost_ = false;
        return 1;
    }
    return !sink_ || sink_->Committing() ? 0 : 1;
}

// Nothing of the failed transaction remains, so a lost change no longer matters.
void ChangeCapture::OnRollback() {
    lost_ = false;
    if (sink_) sink_->RolledBack();
}

}  // namespace velthorn::sql
