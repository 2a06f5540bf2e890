#pragma once
// The row writes of one product transaction, packed as the journal first stores them: one entry
// per transaction, appended before the product commits it. Packing costs little during a run;
// folding the writes into one change per row (the first value before, the last after) waits
// until the journal is read.
//
// An entry is self-contained: it names each table it writes (with its columns) before the writes
// of it. An update keeps its row's key columns and the columns it changed; one that changed its
// key, and any write of a table whose whole row is its key, keeps every column.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <unordered_map>
#include <vector>

#include "journal/RowChange.h"
#include "sql/RowChangeSink.h"

namespace velthorn::journal {

class ChangeLogWriter {
  public:
    // An update that left every value as it was is no write: nothing is added.
    void Add(sql::RowWrite write, const QString& table, const QStringList& columns,
             const sql::RowImage& row);

    // Where the writes stand now; TruncateTo forgets those added after (a statement or a
    // savepoint undone).
    size_t mark() const { return static_cast<size_t>(body_.size()); }
    void TruncateTo(size_t mark);
    bool empty() const { return body_.isEmpty(); }
    // The entry of the writes so far, in two parts kept apart (a transaction of a million rows
    // is not copied to join them): the tables it names, which also hold the length of the
    // writes, and the writes.
    QByteArray Tables() const;
    const QByteArray& Writes() const { return body_; }
    // The writer starts a new entry.
    void Clear();

  private:
    struct Table {
        int number = 0;
        QStringList columns;
        std::vector<int> keyPositions;  // empty: the whole row is the key
        std::vector<bool> isKey;        // per column
        bool definedInEntry = false;
    };
    Table& TableOf(const QString& table, const QStringList& columns);

    std::unordered_map<QString, Table> tables_;
    int nextNumber_ = 0;
    QByteArray header_;  // the tables the entry names
    QByteArray body_;    // its writes
    std::vector<int> changed_;
};

// The writes of an entry, as changes in the order they were made (a row written twice is two
// changes). Raises when the entry is damaged.
std::vector<RowChange> DecodeChangeLog(const QByteArray& tables, const QByteArray& writes);

}  // namespace velthorn::journal
