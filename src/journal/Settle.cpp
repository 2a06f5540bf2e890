#include "journal/Settle.h"

#include "schema/JournalStatements.h"
#include "sql/Recordset.h"

namespace velthorn::journal {

namespace sj = schema::journal;

namespace {

// The columns of a change with their values before or after; the key columns only, or all.
std::vector<sj::ColumnValue> Holding(const RowChange& change, bool after, bool keysOnly) {
    std::vector<sj::ColumnValue> values;
    for (const ColumnChange& column : change.columns) {
        if (keysOnly && !column.key) continue;
        values.push_back({column.column, (after ? column.after : column.before).ToVariant()});
    }
    return values;
}

int64_t Count(sql::Connection& connection, const QString& table,
              const std::vector<sj::ColumnValue>& holding) {
    sql::Recordset count;
    count.Open(schema::LiteralText(sj::CountRows(table, holding), connection.dialect()),
               connection);
    const int64_t rows = count.isEOF() ? 0 : count.Field(QStringLiteral("Rows")).int32();
    count.Close();
    return rows;
}

enum class Tells { Happened, DidNot, Nothing };

Tells WhatRowTells(sql::Connection& connection, const RowChange& change) {
    // Rows alike counted (the identifier pool) tell nothing: another copy may stand for it.
    if (change.wholeRowKey()) return Tells::Nothing;
    switch (change.operation) {
        case Operation::Update:
            if (Count(connection, change.table, Holding(change, true, false)) > 0)
                return Tells::Happened;
            if (Count(connection, change.table, Holding(change, false, false)) > 0)
                return Tells::DidNot;
            return Tells::Nothing;
        case Operation::Insert:
            if (Count(connection, change.table, Holding(change, true, false)) > 0)
                return Tells::Happened;
            if (Count(connection, change.table, Holding(change, true, true)) == 0)
                return Tells::DidNot;
            return Tells::Nothing;
        case Operation::Delete:
            if (Count(connection, change.table, Holding(change, false, true)) == 0)
                return Tells::Happened;
            if (Count(connection, change.table, Holding(change, false, false)) > 0)
                return Tells::DidNot;
            return Tells::Nothing;
    }
    return Tells::Nothing;
}

}  // namespace

bool ChangesHappened(sql::Connection& connection, const std::vector<RowChange>& changes) {
    bool happened = false, didNot = false;
    for (const RowChange& change : changes) {
        const Tells tells = WhatRowTells(connection, change);
        happened = happened || tells == Tells::Happened;
        didNot = didNot || tells == Tells::DidNot;
        if (happened) break;
    }
    // Nothing told, or both: taken as happened, so that undo looks at each row itself.
    return happened || !didNot;
}

void SettleLastEntry(JournalStore& store, int64_t run, sql::Connection& connection) {
    const std::optional<UncertainEntry> entry = store.UncertainOf(run);
    if (!entry) return;
    store.Settle(run, *entry, ChangesHappened(connection, entry->changes));
}

}  // namespace velthorn::journal
