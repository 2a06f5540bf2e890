/*
 * Keeps the journal in an SQLite file: run records, report lines, images of unhooked tables, and
 * each run's changes folded to one per row. Runs append packed entries through Append. FoldPending
 * decodes them and merges them into the per-row changes, and every reader of changes calls it
 * first. MergeInTransaction composes an incoming change with the one already stored for the same
 * run and row, and removes the stored one when nothing is left. Statement wraps a prepared
 * statement that the store caches by SQL text, and Transaction brackets writes with BEGIN
 * IMMEDIATE and COMMIT or ROLLBACK. Every failure throws VelthornError through Fail.
 */
#include "journal/JournalStore.h"

#include <sqlite3.h>
#include <QFile>
#include <algorithm>
#include <functional>

#include "base/Error.h"
#include "journal/ChangeLog.h"
#include "schema/JournalStatements.h"

namespace velthorn::journal {

namespace sj = schema::journal;
using sql::StoredValue;

namespace {
// The journal's format: a later one is refused rather than misread.
constexpr int kFormat = 4;
// The format before: the same without the images of runs that no hook showed.
constexpr int kFormatWithoutImages = 3;
// A product's commit waits for the journal: another program reading the journal is waited for.
constexpr int kBusyMillis = 30000;

// RecordOf parses this same ISO format with milliseconds back into the run's start and end times.
QString TimeText(const QDateTime& time) {
    return time.toString(Qt::ISODateWithMs);
}
}  // namespace

// A prepared statement in use: bound, stepped, read, and reset when it goes.
class JournalStore::Statement {
  public:
    // The sqlite3_stmt comes from the store's cache and is reused by every Statement with the same
    // SQL text. Resetting and clearing bindings in the destructor leaves it unbound and at its
    // start for the next user.
    Statement(JournalStore& store, const QString& sql)
        : store_(store), statement_(store.Prepared(sql)) {}
    ~Statement() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(const StoredValue& value) {
        // SQLite parameters are numbered from 1, so each Bind call takes the next placeholder in
        // order. The order of the calls must therefore follow the placeholders of the SQL.
        const int at = ++bound_;
        int rc = SQLITE_OK;
        switch (value.kind()) {
            case StoredValue::Kind::Null:
                rc = sqlite3_bind_null(statement_, at);
                break;
            case StoredValue::Kind::Integer:
                rc = sqlite3_bind_int64(statement_, at, value.integer());
                break;
            case StoredValue::Kind::Real:
                rc = sqlite3_bind_double(statement_, at, value.real());
                break;
            case StoredValue::Kind::Text:
                // SQLITE_TRANSIENT makes SQLite copy the bytes, so the StoredValue may be a
                // temporary that ends with this call.
                rc = sqlite3_bind_text(statement_, at, value.bytes().constData(),
                                       static_cast<int>(value.bytes().size()), SQLITE_TRANSIENT);
                break;
            case StoredValue::Kind::Bytes:
                rc = sqlite3_bind_blob(statement_, at, value.bytes().constData(),
                                       static_cast<int>(value.bytes().size()), SQLITE_TRANSIENT);
                break;
        }
        // Fail always throws, so the chained calls stop at the first failed bind.
        if (rc != SQLITE_OK) store_.Fail(QStringLiteral("cannot write to the journal"));
        return *this;
    }
    Statement& Bind(int64_t value) { return Bind(StoredValue::Integer(value)); }
    Statement& Bind(const QString& text) {
        return Bind(text.isNull() ? StoredValue() : StoredValue::Text(text));
    }
    Statement& BindBytes(const QByteArray& bytes) { return Bind(StoredValue::Bytes(bytes)); }
    // Bytes that outlive the statement's run: not copied.
    Statement& BindBytesInPlace(const QByteArray& bytes) {
        // SQLITE_STATIC does not copy. The bytes must stay unchanged until the destructor resets
        // the statement, which avoids copying a large block of writes.
        if (sqlite3_bind_blob64(statement_, ++bound_, bytes.constData(),
                                static_cast<sqlite3_uint64>(bytes.size()),
                                SQLITE_STATIC) != SQLITE_OK) {
            store_.Fail(QStringLiteral("cannot write to the journal"));
        }
        return *this;
    }

    // True while it gives a row.
    bool Step() {
        const int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW) return true;
        // SQLITE_DONE ends a statement normally. Any other code, busy after the timeout included,
        // throws.
        if (rc != SQLITE_DONE) store_.Fail(QStringLiteral("journal statement failed"));
        return false;
    }
    void Run() {
        while (Step()) {
        }
    }

    StoredValue Value(int column) const {
        // The cell's SQLite type chooses the StoredValue kind. A NULL cell gives the default
        // value, whose kind is Null.
        switch (sqlite3_column_type(statement_, column)) {
            case SQLITE_INTEGER:
                return StoredValue::Integer(sqlite3_column_int64(statement_, column));
            case SQLITE_FLOAT:
                return StoredValue::Real(sqlite3_column_double(statement_, column));
            case SQLITE_TEXT:
                return StoredValue::TextUtf8(QByteArray(
                    reinterpret_cast<const char*>(sqlite3_column_text(statement_, column)),
                    sqlite3_column_bytes(statement_, column)));
            case SQLITE_BLOB:
                return StoredValue::Bytes(
                    QByteArray(static_cast<const char*>(sqlite3_column_blob(statement_, column)),
                               sqlite3_column_bytes(statement_, column)));
            default:
                return {};
        }
    }
    int64_t Integer(int column) const { return sqlite3_column_int64(statement_, column); }
    QString Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        // A NULL cell gives a null QString, and Bind(QString) turns a null QString back into NULL.
        return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement_, column)) : QString();
    }
    QByteArray Bytes(int column) const {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
        return bytes ? QByteArray(bytes, sqlite3_column_bytes(statement_, column)) : QByteArray();
    }

  private:
    JournalStore& store_;
    sqlite3_stmt* statement_;
    int bound_ = 0;
};

namespace {
// A transaction of the journal: committed, with its flush to disk, or rolled back.
class Transaction {
  public:
    explicit Transaction(const std::function<void(const QString&)>& exec) : exec_(exec) {
        // BEGIN IMMEDIATE takes the write lock at the start, so a journal held by another program
        // is waited for here, under the busy timeout, before anything is written.
        exec_(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~Transaction() {
        // The rollback may run while an exception is unwinding, so its own failure is swallowed
        // rather than thrown.
        if (!done_) {
            try {
                exec_(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
        }
    }
    void Commit() {
        exec_(QStringLiteral("COMMIT"));
        done_ = true;
    }

  private:
    std::function<void(const QString&)> exec_;
    bool done_ = false;
};
}  // namespace

// Every cached statement is finalized before the connection closes, since sqlite3_close will not
// close a connection with statements still open.
JournalStore::~JournalStore() {
    for (auto& [sql, statement] : prepared_)
        sqlite3_finalize(statement);
    sqlite3_close(db_);
}

std::unique_ptr<JournalStore> JournalStore::Open(const QString& path, bool create) {
    const bool existed = QFile::exists(path);
    // A missing journal is an error only when the caller did not ask for one to be made.
    if (!existed && !create) {
        throw VelthornError(QStringLiteral("there is no journal of this database (%1): no run "
                                           "has written to it since journals are kept")
                                .arg(path));
    }
#ifdef _WIN32
    // On Windows SQLite expects UTF-8 file names. Elsewhere Qt's file-name encoding is used.
    const QByteArray name = path.toUtf8();
#else
    const QByteArray name = QFile::encodeName(path);
#endif
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(
        name.constData(), &db, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), nullptr);
    // The store owns the handle even when the open failed. That lets Fail report SQLite's own
    // message, and the destructor still closes the handle.
    std::unique_ptr<JournalStore> store(new JournalStore(db, path));
    if (rc != SQLITE_OK) store->Fail(QStringLiteral("cannot open the journal"));
    // A commit waits up to 30 seconds for a reader of the journal instead of failing at once.
    sqlite3_busy_timeout(db, kBusyMillis);
    // Each commit reaches the disk before it returns (FULL): an entry is durable before the
    // product's commit that it describes. The write-ahead log makes that one flush a commit.
    store->Exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    store->Exec(QStringLiteral("PRAGMA synchronous=FULL"));
    store->CreateIfEmpty(!existed);
    return store;
}

void JournalStore::CreateIfEmpty(bool created) {
    bool empty = true;
    {
        // A file with no schema objects at all is new, or was left empty, and is laid out in full.
        Statement tables(*this, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        if (tables.Step()) empty = tables.Integer(0) == 0;
    }
    if (empty) {
        Transaction transaction([this](const QString& sql) { Exec(sql); });
        for (const QString& sql : sj::CreateJournal())
            Exec(sql);
        // The format is stored as text and read back through toInt.
        Statement(*this, sj::InsertFormat()).Bind(QString::number(kFormat)).Run();
        transaction.Commit();
        return;
    }
    Q_UNUSED(created);
    QString format;
    // A journal without the format table leaves the format empty. Its toInt of 0 matches neither
    // known format, so such a journal is refused below.
    try {
        Statement read(*this, sj::SelectFormat());
        if (read.Step()) format = read.Text(0);
    } catch (const VelthornError&) {
    }
    // A format-3 journal is upgraded in place. The images table and the new format number are
    // committed together, so a failure leaves the file as it was.
    if (format.toInt() == kFormatWithoutImages) {
        Transaction transaction([this](const QString& sql) { Exec(sql); });
        Exec(sj::ImagesTable());
        Statement(*this, sj::UpdateFormat()).Bind(QString::number(kFormat)).Run();
        transaction.Commit();
        return;
    }
    if (format.toInt() != kFormat) {
        throw VelthornError(
            QStringLiteral("%1 is not a journal this program can read (format '%2')")
                .arg(path_, format));
    }
}

sqlite3_stmt* JournalStore::Prepared(const QString& sql) {
    // The lookup is linear by exact SQL text, since the store prepares only a small set of
    // statements.
    for (auto& [text, statement] : prepared_) {
        if (text == sql) return statement;
    }
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, text.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        // sqlite3_finalize accepts the null a failed prepare leaves, and Fail then throws before
        // anything is cached.
        sqlite3_finalize(statement);
        Fail(QStringLiteral("journal statement failed"));
    }
    prepared_.emplace_back(sql, statement);
    return statement;
}

void JournalStore::Exec(const QString& sql) {
    char* failed = nullptr;
    // SQLite's message for the failure is freed here; Fail reports the connection's last error
    // instead.
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &failed) != SQLITE_OK) {
        sqlite3_free(failed);
        Fail(QStringLiteral("journal statement failed"));
    }
}

// This never returns. A null handle, from an open that could not allocate, is reported as out of
// memory.
void JournalStore::Fail(const QString& what) const {
    throw VelthornError(
        QStringLiteral("%1: %2: %3")
            .arg(what, path_, QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : "out of memory")));
}

int64_t JournalStore::BeginRun(const QString& kind, int64_t undoes, const QString& product,
                               const QString& engine, const ListFile& list,
                               const QDateTime& started) {
    Transaction transaction([this](const QString& sql) { Exec(sql); });
    Statement insert(*this, sj::BeginRun());
    insert.Bind(kind);
    // A run that undoes nothing stores NULL. RecordOf reads NULL back as 0.
    insert.Bind(undoes > 0 ? StoredValue::Integer(undoes) : StoredValue());
    insert.Bind(TimeText(started)).Bind(product).Bind(engine).Bind(list.name);
    // A list file that could not be read has size -1 and stores NULL. RecordOf maps NULL back to
    // -1.
    insert.Bind(list.size >= 0 ? StoredValue::Integer(list.size) : StoredValue());
    insert.Bind(list.sha256);
    insert.Run();
    // The id is read inside the transaction, before the commit, so it is this insert's row and not
    // another writer's.
    const int64_t run = sqlite3_last_insert_rowid(db_);
    transaction.Commit();
    return run;
}

void JournalStore::SetUnseen(int64_t run, const QString& why) {
    // A single statement runs in its own automatic transaction.
    Statement(*this, sj::SetRunUnseen()).Bind(why).Bind(run).Run();
}

void JournalStore::EndRun(int64_t run, const QString& outcome, const RunCounts& counts,
                          const QDateTime& ended) {
    Statement end(*this, sj::EndRun());
    end.Bind(TimeText(ended)).Bind(outcome);
    // The counts are bound in this order after the end time and outcome, and the run number is
    // bound last. The order must match the placeholders of sj::EndRun.
    for (int64_t count :
         {counts.listRows, counts.partsUpdated, counts.protectedUpdated, counts.insertedOwn,
          counts.insertedReplacement, counts.insertedAlternate, counts.groupsRewritten,
          counts.secondPassRows, counts.reportLines, counts.putBack, counts.leftAlone,
          counts.addedRemoved, counts.addedKept}) {
        end.Bind(count);
    }
    end.Bind(run).Run();
}

void JournalStore::StopUnendedRuns() {
    Statement(*this, sj::StopUnendedRuns()).Run();
}

void JournalStore::AddReportLines(int64_t run, const std::vector<ReportEntry>& lines) {
    // All the lines share one transaction, and so one flush to disk under synchronous=FULL.
    Transaction transaction([this](const QString& sql) { Exec(sql); });
    for (const ReportEntry& line : lines) {
        Statement insert(*this, sj::InsertReportLine());
        insert.Bind(run).Bind(line.line).Bind(line.newPart).Bind(line.code).Bind(line.name);
        insert.Bind(line.model).Bind(line.oldPrice).Bind(line.newPrice).Run();
    }
    transaction.Commit();
}

RowChange JournalStore::Stored(const QString& table, const QString& keyColumns,
                               const QByteArray& key, const QString& op, int64_t copies,
                               const QByteArray& values) {
    RowChange change;
    change.table = table;
    // Key columns are stored comma-joined. Empty text means the whole row is the key and gives an
    // empty list. KeepEmptyParts keeps each name at its position.
    change.keyColumns =
        keyColumns.isEmpty() ? QStringList() : keyColumns.split(u',', Qt::KeepEmptyParts);
    change.key = key;
    change.operation = OperationNamed(op);
    change.copies = copies;
    change.columns = DecodeColumns(values);
    return change;
}

void JournalStore::Write(int64_t run, int64_t id, const RowChange& change) {
    // An added row has no values before, a deleted one none after.
    std::vector<ColumnChange> columns = change.columns;
    for (ColumnChange& column : columns) {
        if (change.operation == Operation::Insert) column.before = StoredValue();
        if (change.operation == Operation::Delete) column.after = StoredValue();
    }
    const QByteArray values = EncodeColumns(columns);
    // Id 0 means the run holds no change of this row yet, so one is inserted. Otherwise the
    // existing change keeps its table, key columns and key, and only the operation, copies and
    // values are replaced.
    if (id == 0) {
        Statement insert(*this, sj::InsertChange());
        // An empty list of key columns (the whole row is the key) is empty text, not null.
        insert.Bind(run).Bind(change.table).Bind(StoredValue::Text(change.keyColumns.join(u',')));
        insert.BindBytes(change.key).Bind(OperationName(change.operation)).Bind(change.copies);
        insert.BindBytes(values);
        insert.Run();
        return;
    }
    {
        Statement(*this, sj::UpdateChange())
            .Bind(OperationName(change.operation))
            .Bind(change.copies)
            .BindBytes(values)
            .Bind(id)
            .Run();
    }
}

void JournalStore::Append(int64_t run, const QByteArray& tables, const QByteArray& writes) {
    // One statement, its own transaction: on disk before the product's commit goes on. The
    // writes are bound where they lie (they may be a large chunk's).
    Statement(*this, sj::InsertPending())
        .Bind(run)
        .BindBytes(tables)
        .BindBytesInPlace(writes)
        .Run();
}

void JournalStore::FoldPending() {
    // One entry per transaction of the journal: a run appending entries meanwhile waits for one
    // entry's fold at most. The last entry of a run that did not finish may describe a commit
    // that never happened: it waits for Settle.
    const auto anyPending = [this] { return Statement(*this, sj::SelectFirstFoldable()).Step(); };
    while (anyPending()) {
        Transaction transaction([this](const QString& sql) { Exec(sql); });
        int64_t seq = 0, run = 0;
        std::vector<RowChange> changes;
        {
            Statement first(*this, sj::SelectFirstFoldable());
            // Another program may have folded the entry between the check and the lock; then there
            // is nothing left to do.
            if (!first.Step()) return;
            seq = first.Integer(0);
            run = first.Integer(1);
            changes = DecodeChangeLog(first.Bytes(2), first.Bytes(3));
        }
        MergeInTransaction(run, changes);
        // The merge and the removal of the entry commit together. A failure undoes both, so an
        // entry is never folded twice or lost.
        Statement(*this, sj::DeletePending()).Bind(seq).Run();
        transaction.Commit();
    }
}

std::optional<UncertainEntry> JournalStore::UncertainOf(int64_t run) {
    // Once everything foldable is folded, the run's last pending entry, if any, is returned. It
    // comes with its sequence number for Settle and with its writes folded to one change per row.
    FoldPending();
    Statement last(*this, sj::SelectLastPendingOfRun());
    last.Bind(run);
    if (!last.Step()) return std::nullopt;
    return UncertainEntry{last.Integer(0),
                          FoldWrites(DecodeChangeLog(last.Bytes(1), last.Bytes(2)))};
}

void JournalStore::Settle(int64_t run, const UncertainEntry& entry, bool happened) {
    Transaction transaction([this](const QString& sql) { Exec(sql); });
    // An entry whose commit did not happen is only deleted; its writes never reach the run's
    // changes.
    if (happened) MergeInTransaction(run, entry.changes);
    Statement(*this, sj::DeletePending()).Bind(entry.seq).Run();
    transaction.Commit();
}

void JournalStore::Merge(int64_t run, const std::vector<RowChange>& changes) {
    // An empty batch does not open a transaction at all.
    if (changes.empty()) return;
    Transaction transaction([this](const QString& sql) { Exec(sql); });
    MergeInTransaction(run, changes);
    transaction.Commit();
}

void JournalStore::SaveImage(int64_t run, const QByteArray& image) {
    // The image is bound without copying; it lives until the statement is reset at the end of this
    // line.
    Statement(*this, sj::InsertImage()).Bind(run).BindBytesInPlace(image).Run();
}

std::optional<QByteArray> JournalStore::ImageOf(int64_t run) {
    Statement read(*this, sj::SelectImage());
    read.Bind(run);
    if (!read.Step()) return std::nullopt;
    return read.Bytes(0);
}

void JournalStore::MergeImage(int64_t run, const std::vector<RowChange>& changes) {
    // The changes that the image comparison found and the removal of the image commit together.
    // Merging with no changes still drops the image.
    Transaction transaction([this](const QString& sql) { Exec(sql); });
    if (!changes.empty()) MergeInTransaction(run, changes);
    Statement(*this, sj::DeleteImage()).Bind(run).Run();
    transaction.Commit();
}

std::vector<RowChange> FoldWrites(const std::vector<RowChange>& changes) {
    std::vector<RowChange> folded;
    std::unordered_map<QByteArray, size_t> index;
    folded.reserve(changes.size());
    for (const RowChange& change : changes) {
        // A row is identified by its table and key. The NUL byte between them keeps, for example,
        // table "ab" with key "c" apart from table "a" with key "bc".
        const QByteArray id = change.table.toUtf8() + '\0' + change.key;
        const auto it = index.find(id);
        if (it == index.end()) {
            index.emplace(id, folded.size());
            folded.push_back(change);
            continue;
        }
        // The later change is composed with the row's change so far. The result keeps the position
        // where the row was first changed.
        std::optional<RowChange> merged = Compose(folded[it->second], change);
        if (merged) {
            folded[it->second] = std::move(*merged);
        } else {
            // Nothing left of it: marked by an empty table, removed below; a later change of
            // the row starts afresh.
            folded[it->second].table.clear();
            // The index entry goes while the slot stays, marked, so the positions of the other
            // rows' indices remain valid. A later change of the row is appended as new.
            index.erase(it);
        }
    }
    // remove_if keeps the order of the rows that remain.
    folded.erase(std::remove_if(folded.begin(), folded.end(),
                                [](const RowChange& c) { return c.table.isEmpty(); }),
                 folded.end());
    return folded;
}

void JournalStore::MergeInTransaction(int64_t run, const std::vector<RowChange>& changes) {
    // A row changed several times in the batch is folded first: one look in the file per row.
    const std::vector<RowChange> folded = FoldWrites(changes);
    // Only a run that holds changes already may hold an earlier change of a row.
    bool held = false;
    {
        // A single query per batch decides whether rows must be looked up. A run's first batch
        // skips the look-up for every row.
        Statement any(*this, sj::SelectAnyChangeOfRun());
        any.Bind(run);
        held = any.Step();
    }
    for (const RowChange& change : folded) {
        int64_t id = 0;
        std::optional<RowChange> earlier;
        if (held) {
            Statement find(*this, sj::SelectChangeId());
            find.Bind(run).Bind(change.table).BindBytes(change.key);
            if (find.Step()) {
                id = find.Integer(0);
                // The stored change is rebuilt with the incoming change's key columns; the stored
                // key-column text is not read back.
                earlier = Stored(change.table, change.keyColumns.join(u','), change.key,
                                 find.Text(1), find.Integer(2), find.Bytes(3));
            }
        }
        // Without an earlier change, the folded change is written as it stands.
        const std::optional<RowChange> merged = earlier ? Compose(*earlier, change) : change;
        if (merged) {
            Write(run, id, *merged);
        } else if (id != 0) {
            Statement(*this, sj::DeleteChange()).Bind(id).Run();
        }
    }
}

namespace {
// Taking a column reader lets Runs and Run share this mapping. number gives 0 for NULL or any
// non-integer cell.
RunRecord RecordOf(const std::function<StoredValue(int)>& value) {
    const auto text = [&value](int column) { return value(column).Shown(); };
    const auto number = [&value](int column) {
        const StoredValue v = value(column);
        return v.kind() == StoredValue::Kind::Integer ? v.integer() : 0;
    };
    RunRecord record;
    record.run = number(sj::kRun);
    record.kind = text(sj::kKind);
    record.undoes = number(sj::kUndoes);
    record.started = QDateTime::fromString(text(sj::kStarted), Qt::ISODateWithMs);
    record.ended = QDateTime::fromString(text(sj::kEnded), Qt::ISODateWithMs);
    record.outcome = text(sj::kOutcome);
    record.product = text(sj::kProduct);
    record.engine = text(sj::kEngine);
    record.list.name = text(sj::kListName);
    record.list.size = value(sj::kListSize).isNull() ? -1 : number(sj::kListSize);
    record.list.sha256 = text(sj::kListSha256);
    // rowsSeen is true for any nonzero integer; NULL or text reads as 0 and gives false.
    record.rowsSeen = number(sj::kRowsSeen) != 0;
    record.unseenWhy = text(sj::kUnseenWhy);
    RunCounts& c = record.counts;
    c.listRows = number(sj::kListRows);
    c.partsUpdated = number(sj::kPartsUpdated);
    c.protectedUpdated = number(sj::kProtectedUpdated);
    c.insertedOwn = number(sj::kInsertedOwn);
    c.insertedReplacement = number(sj::kInsertedReplacement);
    c.insertedAlternate = number(sj::kInsertedAlternate);
    c.groupsRewritten = number(sj::kGroupsRewritten);
    c.secondPassRows = number(sj::kSecondPassRows);
    c.reportLines = number(sj::kReportLines);
    c.putBack = number(sj::kPutBack);
    c.leftAlone = number(sj::kLeftAlone);
    c.addedRemoved = number(sj::kAddedRemoved);
    c.addedKept = number(sj::kAddedKept);
    return record;
}
}  // namespace

std::vector<RunRecord> JournalStore::Runs() {
    std::vector<RunRecord> runs;
    Statement select(*this, sj::SelectRuns());
    while (select.Step())
        runs.push_back(RecordOf([&select](int column) { return select.Value(column); }));
    return runs;
}

std::optional<RunRecord> JournalStore::Run(int64_t run) {
    Statement select(*this, sj::SelectRun());
    select.Bind(run);
    if (!select.Step()) return std::nullopt;
    return RecordOf([&select](int column) { return select.Value(column); });
}

// The result is the last run of that kind in the order SelectRuns gives, or 0 when there is none.
int64_t JournalStore::LastRunOf(const QString& kind) {
    int64_t last = 0;
    for (const RunRecord& run : Runs()) {
        if (run.kind == kind) last = run.run;
    }
    return last;
}

std::vector<int64_t> JournalStore::UndoneBy(int64_t run) {
    std::vector<int64_t> runs;
    Statement select(*this, sj::SelectUndoneBy());
    select.Bind(run);
    while (select.Step())
        runs.push_back(select.Integer(0));
    return runs;
}

std::vector<RowChange> JournalStore::ChangesOf(int64_t run) {
    // Pending entries are folded first, so the changes read here include every commit already
    // appended.
    FoldPending();
    std::vector<RowChange> changes;
    Statement select(*this, sj::SelectChangesOfRun());
    select.Bind(run);
    while (select.Step()) {
        changes.push_back(Stored(select.Text(1), select.Text(2), select.Bytes(3), select.Text(4),
                                 select.Integer(5), select.Bytes(6)));
    }
    return changes;
}

int64_t JournalStore::CountChanges(int64_t run) {
    FoldPending();
    Statement count(*this, sj::CountChangesOfRun());
    count.Bind(run);
    // No row gives 0.
    return count.Step() ? count.Integer(0) : 0;
}

QStringList JournalStore::ChangedTables() {
    FoldPending();
    QStringList tables;
    Statement select(*this, sj::SelectChangedTables());
    while (select.Step())
        tables << select.Text(0);
    return tables;
}

std::vector<std::pair<int64_t, RowChange>> JournalStore::ChangesOfRow(const QString& table,
                                                                      const QByteArray& key) {
    FoldPending();
    std::vector<std::pair<int64_t, RowChange>> changes;
    Statement select(*this, sj::SelectChangesOfRow());
    select.Bind(table).BindBytes(key);
    while (select.Step()) {
        // The columns read are the run number at 1, key columns at 3, operation at 5, copies at 6
        // and values at 7.
        changes.emplace_back(select.Integer(1), Stored(table, select.Text(3), key, select.Text(5),
                                                       select.Integer(6), select.Bytes(7)));
    }
    return changes;
}

std::vector<QByteArray> JournalStore::KeysHolding(const QString& table, const QString& column,
                                                  const QString& value) {
    FoldPending();
    // A text held before or after; the changes of the table are read through (history only).
    const auto holds = [&value](const StoredValue& held) {
        return held.kind() == StoredValue::Kind::Text && held.Shown() == value;
    };
    std::vector<QByteArray> keys;
    Statement select(*this, sj::SelectKeysHolding());
    select.Bind(table);
    while (select.Step()) {
        const QByteArray key = select.Bytes(0);
        // A key already found is not decoded again, even though the table's changes are all read.
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        for (const ColumnChange& held : DecodeColumns(select.Bytes(1))) {
            if (held.column == column && (holds(held.before) || holds(held.after))) {
                keys.push_back(key);
                break;
            }
        }
    }
    return keys;
}

std::vector<ReportEntry> JournalStore::ReportLinesOf(int64_t run) {
    std::vector<ReportEntry> lines;
    Statement select(*this, sj::SelectReportLines());
    select.Bind(run);
    while (select.Step()) {
        // The fields follow the column order of sj::SelectReportLines, with the line number first.
        lines.push_back({select.Integer(0), select.Text(1), select.Text(2), select.Text(3),
                         select.Text(4), select.Text(5), select.Text(6)});
    }
    return lines;
}

}  // namespace velthorn::journal
