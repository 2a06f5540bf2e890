/*
 * Builds, for one part number, the price history of every matching part row across the journalled
 * runs. HistoryOfPart gathers row keys from the product database as it is now and from journal
 * changes whose PartNO held the number. For each key it reads the row's per-run changes from the
 * store and names the part from the row now or, failing that, from a change that holds PartNO.
 * AfterEach then carries the price and sale values forward run by run. SeenIn reads one column
 * from a change: an insert gives no before value and a delete gives no after value.
 */
#include "journal/History.h"

#include <map>

#include "journal/ProductReads.h"

namespace velthorn::journal {

namespace {

// A column's value before and after a run's change of the row, where the change holds it.
struct Seen {
    std::optional<QString> before, after;
};

// A change that does not hold the column gives neither value, so the caller treats that run as
// leaving the column alone.
Seen SeenIn(const RowChange& change, const QString& column) {
    Seen seen;
    const ColumnChange* value = change.Column(column);
    if (!value) return seen;
    // An insert's before values and a delete's after values are absent, not empty, so they are
    // left unset here.
    if (change.operation != Operation::Insert) seen.before = value->before.Shown();
    if (change.operation != Operation::Delete) seen.after = value->after.Shown();
    return seen;
}

// The column's value after each run, where a run did not change it the value it had: the last
// run's, or before the first change, the value that change found (else the value now).
std::vector<QString> AfterEach(const std::vector<std::pair<int64_t, RowChange>>& changes,
                               const QString& column, const QString& now, QString* before) {
    // The start is taken from the first change that holds the column at all. If that change is an
    // insert, it has no before value and the start is empty text. For example, a part added by run
    // 5 had no price before it.
    std::optional<QString> start;
    for (const auto& [run, change] : changes) {
        const Seen seen = SeenIn(change, column);
        if (seen.before || seen.after) {
            start = seen.before.value_or(QString());
            break;
        }
    }
    *before = start.value_or(now);
    std::vector<QString> after;
    QString carried = *before;
    for (const auto& [run, change] : changes) {
        const Seen seen = SeenIn(change, column);
        // A delete holds no after value, so it is cleared here explicitly. A later insert then
        // sets a fresh value.
        if (change.operation == Operation::Delete) {
            carried = QString();
        } else if (seen.after) {
            carried = *seen.after;
        }
        // There is exactly one entry per change, so index i lines up with changes[i] in
        // HistoryOfPart.
        after.push_back(carried);
    }
    return after;
}

}  // namespace

std::vector<PartHistory> HistoryOfPart(JournalStore& store, sql::Connection& connection,
                                       const QString& part) {
    // The names of the price and sale columns in this product. They are used both for reading the
    // row now and for picking columns out of the changes.
    const schema::PriceColumns prices = PriceColumnsOf(connection);
    // Each run's start time, keyed by run number. A run that is absent here gets a default
    // QDateTime through operator[] below.
    std::map<int64_t, QDateTime> started;
    for (const RunRecord& run : store.Runs())
        started[run.run] = run.started;
    std::vector<PartHistory> histories;
    for (const QString& table : store.ChangedTables()) {
        if (!IsPartTable(table)) continue;
        // The parts of the number now, and those the runs added or removed since.
        std::vector<int64_t> ids = PartsNumbered(connection, table, part);
        std::vector<QByteArray> keys;
        for (int64_t id : ids)
            keys.push_back(EncodeKey({sql::StoredValue::Integer(id)}));
        for (const QByteArray& key : store.KeysHolding(table, QStringLiteral("PartNO"), part)) {
            // A key already taken from the product now is not added twice. This lookup is linear,
            // which is enough for the few rows one number has.
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        }
        for (const QByteArray& key : keys) {
            const std::vector<std::pair<int64_t, RowChange>> changes =
                store.ChangesOfRow(table, key);
            const std::vector<sql::StoredValue> values = DecodeKey(key);
            // Only single-integer keys name a part row; any other key in a part table is skipped.
            if (values.size() != 1 || values[0].kind() != sql::StoredValue::Kind::Integer) continue;
            PartHistory history;
            history.table = table;
            history.partId = values[0].integer();
            const PartFacts now = ReadPart(connection, table, history.partId, prices);
            history.foundNow = now.found;
            history.priceNow = now.price;
            history.saleNow = now.sale;
            history.number = now.Number();
            history.name = now.Name();
            for (const auto& [run, change] : changes) {
                // A part no longer there is named as a run found it.
                if (!history.number.isEmpty()) break;
                const ColumnChange* number = change.Column(QStringLiteral("PartNO"));
                const ColumnChange* kind = change.Column(QStringLiteral("Kind"));
                const ColumnChange* name = change.Column(QStringLiteral("TName"));
                // An insert is read for its after values; an update or delete is read for the
                // before values it found.
                const bool after = change.operation == Operation::Insert;
                if (!number) continue;
                const QString k = kind ? (after ? kind->after : kind->before).Shown() : QString();
                const QString n = (after ? number->after : number->before).Shown();
                // For example, kind "A" and PartNO "123" give "A-123". An empty kind gives "123"
                // alone.
                history.number = k.isEmpty() ? n : k + QStringLiteral("-") + n;
                if (name) history.name = (after ? name->after : name->before).Shown();
            }
            const std::vector<QString> price =
                AfterEach(changes, prices.price, now.price, &history.priceBefore);
            const std::vector<QString> sale =
                AfterEach(changes, prices.sale, now.sale, &history.saleBefore);
            // Each change gives one entry. A price or sale counts as moved only when the change
            // holds an after value for that column, so a delete never counts as moving a price.
            for (size_t i = 0; i < changes.size(); ++i) {
                const RowChange& change = changes[i].second;
                const Seen p = SeenIn(change, prices.price);
                const Seen s = SeenIn(change, prices.sale);
                // started[...] inserts a default time for a run that Runs did not list.
                history.runs.push_back({changes[i].first, started[changes[i].first], price[i],
                                        sale[i], p.after.has_value(), s.after.has_value(),
                                        change.operation == Operation::Insert,
                                        change.operation == Operation::Delete});
            }
            histories.push_back(std::move(history));
        }
    }
    return histories;
}

}  // namespace velthorn::journal
