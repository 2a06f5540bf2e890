#include "prepare/PriceListWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QStringList>
#include <atomic>

#include "base/Error.h"
#include "base/OutputFile.h"
#include "base/Platform.h"
#include "prepare/ReplaceCheck.h"
#include "schema/TableDefs.h"
#include "schema/TableNames.h"

namespace velthorn::prepare {

namespace {
std::atomic<int> g_writers{0};

// Rows in the supplier's order, then in PartNO order with their position as Seq.
const QString kStaging = QStringLiteral("PrepareStaging");
const QString kSorted = QStringLiteral("PrepareSorted");

QString ColumnList() {
    QStringList names;
    for (const schema::ColumnDef& column : schema::ListTable(kStaging).columns)
        names << column.name;
    return names.join(QStringLiteral(", "));
}
}  // namespace

PriceListWriter::PriceListWriter(QString path, int64_t chunkRows)
    : path_(std::move(path)),
      chunkRows_(chunkRows),
      connection_(QStringLiteral("velthorn-price-list-writer-%1").arg(++g_writers)),
      // A name of this process's own beside the list; no file object holds it open meanwhile
      // (Windows renames no file that is open).
      working_(QFileInfo(path_).absoluteFilePath() + QStringLiteral(".%1-%2.part")
                                                         .arg(QCoreApplication::applicationPid())
                                                         .arg(g_writers.load())) {
    RequireReplaceable(path_);
    QFile::remove(working_);
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db_.setDatabaseName(working_);
    if (!db_.open()) Fail(QStringLiteral("cannot open the working file"), db_.lastError().text());
    // The working file is thrown away on any failure: it needs no journal, nor flushes until the
    // end.
    Exec(QStringLiteral("PRAGMA journal_mode=OFF"));
    Exec(QStringLiteral("PRAGMA synchronous=OFF"));
    Exec(QStringLiteral("BEGIN"));
    for (const QString& statement :
         schema::CreateStatements(schema::ListTable(kStaging), schema::DdlFlavor::Sqlite)) {
        Exec(statement);
    }
    insert_ = std::make_unique<QSqlQuery>(db_);
    if (!insert_->prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                         "?, ?, ?)")
                              .arg(kStaging))) {
        Fail(QStringLiteral("cannot stage rows"), insert_->lastError().text());
    }
}

PriceListWriter::~PriceListWriter() {
    Close();
    if (!committed_) QFile::remove(working_);
}

void PriceListWriter::Close() {
    insert_.reset();
    if (db_.isValid()) {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
    }
}

void PriceListWriter::Fail(const QString& what, const QString& why) const {
    throw VelthornError(
        QStringLiteral("cannot write the price list %1: %2: %3").arg(path_, what, why));
}

void PriceListWriter::Exec(const QString& statement) {
    QSqlQuery query(db_);
    if (!query.exec(statement)) Fail(statement, query.lastError().text());
}

void PriceListWriter::Add(const schema::pricelist::ListRow& row) {
    const QVariant values[] = {row.kind,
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
    for (int i = 0; i < 14; ++i)
        insert_->bindValue(i, values[i]);
    if (!insert_->exec()) Fail(QStringLiteral("cannot stage a row"), insert_->lastError().text());
    ++rows_;
}

std::vector<ChunkRange> PriceListWriter::Finish() {
    insert_.reset();
    const QString columns = ColumnList();
    schema::TableDef sorted = schema::ListTable(kSorted);
    sorted.columns.insert(sorted.columns.begin(),
                          {QStringLiteral("Seq"), schema::ColumnType::Number, true});
    for (const QString& statement : schema::CreateStatements(sorted, schema::DdlFlavor::Sqlite))
        Exec(statement);
    // Seq counts from 1 in PartNO order; the staging rowid keeps ties in the supplier's order.
    Exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY PartNO, rowid")
             .arg(kSorted, columns, kStaging));
    Exec(QStringLiteral("DROP TABLE %1").arg(kStaging));
    const std::vector<ChunkRange> chunks = SplitIntoChunks(rows_, chunkRows_);
    std::vector<int16_t> numbers;
    for (const ChunkRange& chunk : chunks)
        numbers.push_back(chunk.number);
    for (const schema::TableDef& table : schema::PriceListTables(numbers)) {
        for (const QString& statement : schema::CreateStatements(table, schema::DdlFlavor::Sqlite))
            Exec(statement);
    }
    for (const ChunkRange& chunk : chunks) {
        Exec(QStringLiteral("INSERT INTO PriceList_Count (Count) VALUES (%1)").arg(chunk.number));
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
    Exec(QStringLiteral("VACUUM"));
    Close();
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
    QFile::setPermissions(working_, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QString failed = platform::MoveIntoPlace(working_, path_);
    if (!failed.isEmpty()) Fail(QStringLiteral("cannot put it in place"), failed);
    committed_ = true;
}

}  // namespace velthorn::prepare
