#include "journal/Undo.h"

#include "journal/ProductReads.h"
#include "journal/TableKeys.h"
#include "schema/JournalStatements.h"
#include "sql/Recordset.h"
#include "sql/TransactionGuard.h"

namespace velthorn::journal {

namespace sj = schema::journal;

namespace {

bool IsIdentifierTable(const QString& table) {
    return table.compare(kCounterTable, Qt::CaseInsensitive) == 0 ||
           table.compare(kPoolTable, Qt::CaseInsensitive) == 0;
}

// The columns of a change, with the values before or after.
std::vector<sj::ColumnValue> Values(const RowChange& change, bool after, bool keysOnly,
                                    bool keysToo = true) {
    return ColumnValues(change, after, keysOnly, keysToo);
}

// The key of a row: its key columns, or every column where the row is its own key.
std::vector<sj::ColumnValue> Key(const RowChange& change, bool after) {
    return Values(change, after, !change.wholeRowKey());
}

class Undoing {
  public:
    Undoing(sql::Connection& connection, bool removeAdded)
        : connection_(connection), removeAdded_(removeAdded) {}

    void Take(const RowChange& change) {
        if (change.wholeRowKey()) {
            TakeCounted(change);
            return;
        }
        switch (change.operation) {
            case Operation::Update:
                TakeUpdate(change);
                break;
            case Operation::Delete:
                TakeDelete(change);
                break;
            case Operation::Insert:
                TakeInsert(change);
                break;
        }
    }

    UndoResult result;

  private:
    qint64 Run(const schema::BoundStatement& statement) {
        qint64 affected = 0;
        connection_.Execute(statement, &affected);
        return affected;
    }

    // The series a counter or pool row counts for, where it is a part table's.
    QString Series(const RowChange& change, bool after) const {
        const ColumnChange* name = change.Column(QStringLiteral("NameID"));
        if (!name) return QString();
        const QString series = (after ? name->after : name->before).Shown();
        return IsPartTable(series) ? series : QString();
    }

    void List(const RowChange& change, RowFate fate, const std::vector<ColumnNow>& columns = {},
              bool gone = false) {
        result.lines.push_back({change.table, change.KeyShown(), fate, gone, columns});
    }

    // What is there now in the columns the run wrote, against what it left.
    void ListLeft(const RowChange& change, RowFate fate) {
        QStringList names;
        for (const ColumnChange& column : change.columns) {
            if (!column.key) names << column.column;
        }
        std::vector<ColumnNow> columns;
        bool gone = true;
        if (!names.isEmpty()) {
            sql::Recordset row;
            row.Open(schema::LiteralText(sj::SelectRow(change.table, names, Key(change, true)),
                                         connection_.dialect()),
                     connection_);
            gone = row.isEOF();
            for (const ColumnChange& column : change.columns) {
                if (column.key) continue;
                const QString left =
                    (change.operation == Operation::Update || change.operation == Operation::Insert)
                        ? column.after.Shown()
                        : QString();
                const QString now =
                    gone ? QString()
                         : sql::StoredValue::FromVariant(row.Field(column.column).raw()).Shown();
                if (change.operation == Operation::Update && !gone && left == now) continue;
                columns.push_back({column.column, left, now});
            }
            row.Close();
        }
        List(change, fate, columns, gone);
    }

    void TakeUpdate(const RowChange& change) {
        sj::Guard guard;
        if (change.table.compare(kCounterTable, Qt::CaseInsensitive) == 0) {
            // The counter goes back only where no part is left above its old value.
            const QString series = Series(change, false);
            const ColumnChange* counter = change.Column(kCounterTable);
            if (!series.isEmpty() && counter &&
                counter->before.kind() == sql::StoredValue::Kind::Integer) {
                guard = sj::NoPartAbove(series, counter->before.integer());
            }
        }
        if (Run(sj::PutBackColumns(change.table, Key(change, false),
                                   Values(change, false, false, false),
                                   Values(change, true, false, false), guard)) > 0) {
            ++result.counts.putBack;
            return;
        }
        const bool inUse =
            !guard.condition.isEmpty() &&
            Count(change.table, Values(change, true, false)) > 0;  // still as the run left it
        if (inUse) {
            ++result.counts.leftAlone;
            ListLeft(change, RowFate::IdentifierInUse);
            return;
        }
        ++result.counts.leftAlone;
        ListLeft(change, RowFate::LeftAlone);
    }

    void TakeDelete(const RowChange& change) {
        if (Run(sj::PutBackRow(change.table, Values(change, false, false), Key(change, false))) >
            0) {
            ++result.counts.putBack;
            return;
        }
        // A row of its key is there: put back already, or another row since.
        if (Count(change.table, Values(change, false, false)) > 0) {
            ++result.counts.putBack;
            return;
        }
        ++result.counts.leftAlone;
        ListLeft(change, RowFate::LeftAlone);
    }

    void TakeInsert(const RowChange& change) {
        if (!removeAdded_) {
            ++result.counts.addedKept;
            List(change, RowFate::AddedKept);
            return;
        }
        sj::Guard guard;
        if (change.table.compare(kCounterTable, Qt::CaseInsensitive) == 0) {
            // A counter the run began goes only where no part of its series is left.
            const QString series = Series(change, true);
            if (!series.isEmpty()) guard = sj::NoPartAbove(series, 0);
        }
        if (Run(sj::DeleteRows(change.table, Values(change, true, false), guard)) > 0) {
            ++result.counts.addedRemoved;
            return;
        }
        ++result.counts.addedKept;
        if (!guard.condition.isEmpty() && Count(change.table, Values(change, true, false)) > 0) {
            ListLeft(change, RowFate::IdentifierInUse);
        } else {
            ListLeft(change, RowFate::AddedChanged);
        }
    }

    // A table whose whole row is its key: rows alike are counted.
    void TakeCounted(const RowChange& change) {
        const bool deleted = change.operation == Operation::Delete;
        const std::vector<sj::ColumnValue> row = Values(change, !deleted, false);
        if (deleted) {
            sj::Guard guard;
            if (change.table.compare(kPoolTable, Qt::CaseInsensitive) == 0) {
                // A released identifier goes back to the pool only while no part holds it.
                const QString series = Series(change, false);
                const ColumnChange* id = change.Column(kPoolTable);
                if (!series.isEmpty() && id && id->before.kind() == sql::StoredValue::Kind::Integer)
                    guard = sj::NoPartWith(series, id->before.integer());
            }
            int64_t back = 0;
            for (int64_t i = 0; i < change.copies; ++i)
                back += Run(sj::PutBackRow(change.table, row, {}, guard));
            if (back == change.copies) {
                ++result.counts.putBack;
            } else {
                ++result.counts.leftAlone;
                List(change,
                     guard.condition.isEmpty() ? RowFate::LeftAlone : RowFate::IdentifierInUse);
            }
            return;
        }
        if (!removeAdded_) {
            ++result.counts.addedKept;
            List(change, RowFate::AddedKept);
            return;
        }
        // The copies the run added go; copies there were before it (or came since) stay.
        const int64_t there = Count(change.table, row);
        if (there == 0) {
            ++result.counts.addedKept;
            List(change, RowFate::AddedChanged, {}, true);
            return;
        }
        Run(sj::DeleteRows(change.table, row));
        for (int64_t i = 0; i < there - change.copies; ++i)
            Run(sj::InsertRow(change.table, row));
        ++result.counts.addedRemoved;
    }

    int64_t Count(const QString& table, const std::vector<sj::ColumnValue>& holding) {
        return CountRowsHolding(connection_, table, holding);
    }

    sql::Connection& connection_;
    bool removeAdded_;
};

}  // namespace

UndoResult PutBack(sql::Connection& connection, const std::vector<RowChange>& changes,
                   bool removeAdded) {
    Undoing undoing(connection, removeAdded);
    sql::TransactionGuard all(connection);
    // The parts first: whether the counter and the pool may come back depends on them.
    for (const RowChange& change : changes) {
        if (!IsIdentifierTable(change.table)) undoing.Take(change);
    }
    for (const RowChange& change : changes) {
        if (IsIdentifierTable(change.table)) undoing.Take(change);
    }
    all.Commit();
    return undoing.result;
}

}  // namespace velthorn::journal
