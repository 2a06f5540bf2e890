/*
 * Stages rows in a SQLite working file beside the target list. Finish copies them in PartNO order
 * into numbered chunk tables plus a count table, then vacuums; Commit moves the file onto the
 * list's name. Calls must come in this order: construct, Add for each row, Finish, Commit. The
 * destructor deletes the working file unless Commit succeeded. A stop callback runs inside
 * SQLite's progress handler; what it raises is held and raised again from Failed after SQLite
 * returns.
 */
#include "prepare/PriceListWriter.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <atomic>

#include "base/Error.h"
#include "base/OutputFile.h"
#include "base/Platform.h"
#include "base/WorkingFiles.h"
#include "prepare/ReplaceCheck.h"
#include "schema/TableDefs.h"
#include "schema/TableNames.h"

namespace velthorn::prepare {

namespace {
// Numbers the writers of this process, so two writers for the same list get different working
// names.
std::atomic<int> g_writers{0};

// Rows in the supplier's order, then in PartNO order with their position as Seq.
const QString kStaging = QStringLiteral("PrepareStaging");
const QString kSorted = QStringLiteral("PrepareSorted");
// SQLite asks whether to stop every so many of its steps: a few thousand times a second.
constexpr int kStepsBetweenStopChecks = 20000;

// The list table's column names in definition order. Both the INSERT and the SELECT use them, so
// the copies match columns by name and leave Seq out.
QString ColumnList() {
    QStringList names;
    for (const schema::ColumnDef& column : schema::ListTable(kStaging).columns)
        names << column.name;
    return names.join(QStringLiteral(", "));
}
}  // namespace

PriceListWriter::PriceListWriter(QString path, int64_t chunkRows, office::StopCheck stop)
    : path_(std::move(path)),
      chunkRows_(chunkRows),
      stop_(std::move(stop)),
      // A name of this process's own beside the list.
      working_(
          QFileInfo(path_).absoluteFilePath() +
          QStringLiteral(".%1-%2.part").arg(QCoreApplication::applicationPid()).arg(++g_writers)) {
    // Checked before any file is made, so a target that may not be replaced leaves nothing behind.
    RequireReplaceable(path_);
    // Removes any leftover file under the same working name, so the database starts empty.
    QFile::remove(working_);
    WorkingFiles::Add(working_);
    const QByteArray name = working_.toUtf8();
    // On failure SQLite may still hand back a handle; Failed reports its message, or "out of
    // memory" when there is none.
    if (sqlite3_open_v2(name.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        Failed(QStringLiteral("cannot open the working file"));
    }
    // Installed only when a stop callback exists.
    if (stop_) sqlite3_progress_handler(db_, kStepsBetweenStopChecks, &OnProgress, this);
    // The working file is thrown away on any failure: it needs no journal, nor flushes until the
    // end.
    Exec(QStringLiteral("PRAGMA journal_mode=OFF"));
    Exec(QStringLiteral("PRAGMA synchronous=OFF"));
    // One transaction spans staging and chunking and is committed in Finish.
    Exec(QStringLiteral("BEGIN"));
    for (const QString& statement : schema::CreateStatements(schema::ListTable(kStaging))) {
        Exec(statement);
    }
    // Fourteen placeholders, one per list column in order: twelve texts plus price and sale.
    const QByteArray insert =
        QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(kStaging)
            .toUtf8();
    if (sqlite3_prepare_v2(db_, insert.constData(), -1, &insert_, nullptr) != SQLITE_OK)
        Failed(QStringLiteral("cannot stage rows"));
}

PriceListWriter::~PriceListWriter() {
    // Runs on every path, including an exception thrown part-way, so an uncommitted working file
    // does not outlive the writer.
    Close();
    if (!committed_) QFile::remove(working_);
    WorkingFiles::Remove(working_);
}

void PriceListWriter::Close() {
    // Both handles are nulled, so Finish and the destructor may each call Close.
    if (insert_) sqlite3_finalize(insert_);
    insert_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

int PriceListWriter::OnProgress(void* writer) {
    auto* self = static_cast<PriceListWriter*>(writer);
    try {
        self->stop_();
        return 0;
    } catch (...) {
        // Nothing may unwind through SQLite: the statement is interrupted, and what was raised is
        // raised again once SQLite has returned.
        self->stopped_ = std::current_exception();
        // A nonzero return makes SQLite interrupt the running statement, which then fails and
        // reaches Failed.
        return 1;
    }
}

void PriceListWriter::Fail(const QString& what, const QString& why) const {
    throw VelthornError(
        QStringLiteral("cannot write the price list %1: %2: %3").arg(path_, what, why));
}

// A held stop exception comes before SQLite's error text, because the failure was the
// interruption. It is cleared before the rethrow so it is raised once.
void PriceListWriter::Failed(const QString& what) {
    if (stopped_) {
        const std::exception_ptr stopped = stopped_;
        stopped_ = nullptr;
        std::rethrow_exception(stopped);
    }
    Fail(what, db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory"));
}

void PriceListWriter::Exec(const QString& statement) {
    const QByteArray text = statement.toUtf8();
    if (sqlite3_exec(db_, text.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        Failed(statement);
}

void PriceListWriter::Add(const schema::pricelist::ListRow& row) {
    // Bound in table column order; price and sale go in as their text forms.
    const QString texts[] = {row.kind,
                             row.partNO,
                             row.partNew,
                             row.fPartNew,
                             row.lKind,
                             row.lAtNO,
                             row.aKind,
                             row.altNO,
                             row.eName,
                             row.tName,
                             row.model,
                             row.import,
                             row.price.toString(),
                             row.sale.toString()};
    int index = 1;
    for (const QString& text : texts) {
        // The length is in bytes of UTF-16 text. SQLITE_TRANSIENT makes SQLite copy the text,
        // because these QStrings end with Add.
        sqlite3_bind_text16(insert_, index++, text.utf16(),
                            static_cast<int>(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    }
    const int stepped = sqlite3_step(insert_);
    // Reset whether or not the step succeeded, so the statement is ready for the next row.
    sqlite3_reset(insert_);
    if (stepped != SQLITE_DONE) Failed(QStringLiteral("cannot stage a row"));
    // The number of staged rows, which decides the chunks in Finish.
    ++rows_;
}

std::vector<ChunkRange> PriceListWriter::Finish() {
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    const QString columns = ColumnList();
    schema::TableDef sorted = schema::ListTable(kSorted);
    // Seq goes first in the sorted table and is left out of the copied columns.
    sorted.columns.insert(sorted.columns.begin(),
                          {QStringLiteral("Seq"), schema::ColumnType::Number, true});
    for (const QString& statement : schema::CreateStatements(sorted))
        Exec(statement);
    // Seq counts from 1 in PartNO order; the staging rowid keeps ties in the supplier's order.
    Exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY PartNO, rowid")
             .arg(kSorted, columns, kStaging));
    Exec(QStringLiteral("DROP TABLE %1").arg(kStaging));
    // With 45,000 rows at 20,000 per chunk: chunk 1 holds Seq 1–20000, chunk 2 holds 20001–40000,
    // and chunk 3 holds 40001–45000.
    const std::vector<ChunkRange> chunks = SplitIntoChunks(rows_, chunkRows_);
    std::vector<int16_t> numbers;
    for (const ChunkRange& chunk : chunks)
        numbers.push_back(chunk.number);
    for (const schema::TableDef& table : schema::PriceListTables(numbers)) {
        for (const QString& statement : schema::CreateStatements(table))
            Exec(statement);
    }
    for (const ChunkRange& chunk : chunks) {
        // PriceList_Count gets one row per chunk, holding that chunk's number.
        Exec(QStringLiteral("INSERT INTO PriceList_Count (Count) VALUES (%1)").arg(chunk.number));
        // BETWEEN first + 1 and first + rows, because Seq counts from 1 and first counts from 0.
        Exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE Seq BETWEEN %4 AND %5 "
                            "ORDER BY Seq")
                 .arg(schema::Chunk(chunk.number), columns, kSorted)
                 .arg(chunk.first + 1)
                 .arg(chunk.first + chunk.rows));
    }
    Exec(QStringLiteral("DROP TABLE %1").arg(kSorted));
    Exec(QStringLiteral("COMMIT"));
    // The staging tables' pages go; the file is flushed to disk before it takes its name.
    Exec(QStringLiteral("PRAGMA synchronous=FULL"));
    // VACUUM cannot run inside a transaction, so it follows the COMMIT.
    Exec(QStringLiteral("VACUUM"));
    Close();
    // Commit refuses unless this is set, so a half-built file never takes the list's name.
    finished_ = true;
    return chunks;
}

void PriceListWriter::Commit() {
    if (!finished_)
        Fail(QStringLiteral("cannot put it in place"), QStringLiteral("it is not finished"));
    // Checked again: the name may have changed since the writing began.
    const QString wrong = CheckOutput({QStringLiteral("the price list"), path_, true});
    if (!wrong.isEmpty()) Fail(QStringLiteral("cannot put it in place"), wrong);
    RequireReplaceable(path_);
    // Set before the move: owner read and write, everyone else read only.
    QFile::setPermissions(working_, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // An empty result means the file now stands under the list's name.
    const QString failed = platform::MoveIntoPlace(working_, path_);
    if (!failed.isEmpty()) Fail(QStringLiteral("cannot put it in place"), failed);
    // From now on the destructor leaves the file alone, since it has become the list.
    committed_ = true;
}

}  // namespace velthorn::prepare
