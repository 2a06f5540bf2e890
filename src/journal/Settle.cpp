#include "journal/Settle.h"

#include "journal/ProductReads.h"
#include "journal/TableImage.h"
#include "schema/JournalStatements.h"

namespace velthorn::journal {

namespace {

enum class Tells { Happened, DidNot, Nothing };

Tells WhatRowTells(sql::Connection& connection, const RowChange& change) {
    // Rows alike counted (the identifier pool) tell nothing: another copy may stand for it.
    if (change.wholeRowKey()) return Tells::Nothing;
    switch (change.operation) {
        case Operation::Update:
            if (CountRowsHolding(connection, change.table, ColumnValues(change, true, false)) > 0)
                return Tells::Happened;
            if (CountRowsHolding(connection, change.table, ColumnValues(change, false, false)) > 0)
                return Tells::DidNot;
            return Tells::Nothing;
        case Operation::Insert:
            if (CountRowsHolding(connection, change.table, ColumnValues(change, true, false)) > 0)
                return Tells::Happened;
            if (CountRowsHolding(connection, change.table, ColumnValues(change, true, true)) == 0)
                return Tells::DidNot;
            return Tells::Nothing;
        case Operation::Delete:
            if (CountRowsHolding(connection, change.table, ColumnValues(change, false, true)) == 0)
                return Tells::Happened;
            if (CountRowsHolding(connection, change.table, ColumnValues(change, false, false)) > 0)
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
    // A run no hook showed, killed or failed before its tables were compared with their image:
    // compared now. Not while it may still be running.
    if (const std::optional<QByteArray> image = store.ImageOf(run)) {
        const std::optional<RunRecord> record = store.Run(run);
        if (record && !record->outcome.isEmpty()) {
            TableImages before = TableImages::Decoded(*image);
            store.MergeImage(run, before.ChangesSince(connection));
            before.DropCopies(connection);
        }
    }
    const std::optional<UncertainEntry> entry = store.UncertainOf(run);
    if (!entry) return;
    store.Settle(run, *entry, ChangesHappened(connection, entry->changes));
}

}  // namespace velthorn::journal
