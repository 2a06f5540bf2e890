#pragma once
// One row's change in a run, as the journal keeps it: the row's table and key, and per column
// the value at the start of the run and at its end. However often a run writes a row, it is one
// change: the first value before and the last value after (a row written by each of a list's
// rows in turn journals the same as a row written once for all of them); columns that end as
// they began are left out, and a row that ends as it began is no change at all.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "sql/StoredValue.h"

namespace velthorn::journal {

enum class Operation { Update, Insert, Delete };

QString OperationName(Operation operation);  // "update", "insert", "delete"
Operation OperationNamed(const QString& name);

struct ColumnChange {
    int position = 0;  // in the table's columns, from 0
    QString column;
    bool key = false;         // one of the row's key columns (the same before and after)
    sql::StoredValue before;  // an update's and a delete's
    sql::StoredValue after;   // an update's and an insert's
};

struct RowChange {
    QString table;
    QStringList keyColumns;  // empty: the whole row is its key
    QByteArray key;          // the key's values, encoded: one row of the table
    Operation operation = Operation::Update;
    // Rows alike added or deleted, in a table whose whole row is its key.
    int64_t copies = 1;
    // An update: the key columns and the columns that changed; an insert or a delete: every
    // column. In the table's order.
    std::vector<ColumnChange> columns;

    bool wholeRowKey() const { return keyColumns.isEmpty(); }
    const ColumnChange* Column(const QString& name) const;
    // The key's values as the operator reads them ("17", "5, 12").
    QString KeyShown() const;
    // The key's values, in the order of the key columns (or of the row's columns).
    std::vector<sql::StoredValue> KeyValues() const;
};

// A change's columns packed in one entry (position, name, key or not, before, after each), and
// back.
QByteArray EncodeColumns(const std::vector<ColumnChange>& columns);
std::vector<ColumnChange> DecodeColumns(const QByteArray& packed);

// The encoded key of these values, and its values back.
QByteArray EncodeKey(const std::vector<sql::StoredValue>& values);
std::vector<sql::StoredValue> DecodeKey(const QByteArray& key);

// The changes a write made to one row of `table` (whose columns are `columns`, keyed by
// `keyColumns`), given its values before and after: none when it ended as it was, an update, or
// (when its key changed, or the whole row is its key) the old row deleted and the new one added.
std::vector<RowChange> ChangesOfUpdate(const QString& table, const QStringList& columns,
                                       const QStringList& keyColumns,
                                       const std::vector<sql::StoredValue>& before,
                                       const std::vector<sql::StoredValue>& after);
RowChange ChangeOfInsert(const QString& table, const QStringList& columns,
                         const QStringList& keyColumns, const std::vector<sql::StoredValue>& after);
RowChange ChangeOfDelete(const QString& table, const QStringList& columns,
                         const QStringList& keyColumns,
                         const std::vector<sql::StoredValue>& before);

// One row's change from the start of `earlier` to the end of `later` (both of the same row,
// `later` made after `earlier`), or none when the row ends as it began.
std::optional<RowChange> Compose(const RowChange& earlier, const RowChange& later);

}  // namespace velthorn::journal
