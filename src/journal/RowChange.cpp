/*
 * Builds the journal's row changes and packs them. It turns a write's values before and after into
 * an insert, an update or a delete, packs keys and columns into length-led byte strings and back,
 * and folds two changes of one row into one. Keys go through EncodeKey, so equal key values give
 * equal bytes and callers match rows by comparing byte arrays. ChangesOfUpdate and Compose both
 * keep key columns in an update, and both drop an update whose other columns all end as they
 * began.
 */
#include "journal/RowChange.h"

#include <charconv>
#include <map>
#include <unordered_map>

#include "journal/TableKeys.h"

namespace velthorn::journal {

using sql::StoredValue;

QString OperationName(Operation operation) {
    switch (operation) {
        case Operation::Update:
            return QStringLiteral("update");
        case Operation::Insert:
            return QStringLiteral("insert");
        case Operation::Delete:
            return QStringLiteral("delete");
    }
    return QString();
}

// Any name but insert or delete, an empty one included, reads as an update.
Operation OperationNamed(const QString& name) {
    if (name == QLatin1String("insert")) return Operation::Insert;
    if (name == QLatin1String("delete")) return Operation::Delete;
    return Operation::Update;
}

const ColumnChange* RowChange::Column(const QString& name) const {
    for (const ColumnChange& column : columns) {
        // Matched without regard to case; the first column of that name wins, and null comes back
        // when there is none.
        if (column.column.compare(name, Qt::CaseInsensitive) == 0) return &column;
    }
    return nullptr;
}

std::vector<StoredValue> RowChange::KeyValues() const {
    return DecodeKey(key);
}

QString RowChange::KeyShown() const {
    QStringList shown;
    for (const StoredValue& value : KeyValues())
        shown << value.Shown();
    return shown.join(QStringLiteral(", "));
}

namespace {
// A value led by its length: any byte may stand in a text. Written where it goes, the length
// filled in after (runs journal every value they write: no value of its own is made).
void AppendValue(QByteArray& out, const StoredValue& value, QByteArray& scratch) {
    scratch.clear();
    value.AppendEncoded(scratch);
    // The length goes out as decimal digits and a colon ahead of the bytes, so an encoding of 5
    // bytes becomes 5, a colon, then those five bytes; 24 characters hold any 64-bit size.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, scratch.size()).ptr;
    out.append(digits, end - digits);
    out += ':';
    out += scratch;
}
}  // namespace

// No values give an empty key, and an empty key decodes to no values.
QByteArray EncodeKey(const std::vector<StoredValue>& values) {
    QByteArray key;
    QByteArray scratch;
    for (const StoredValue& value : values)
        AppendValue(key, value, scratch);
    return key;
}

std::vector<StoredValue> DecodeKey(const QByteArray& key) {
    std::vector<StoredValue> values;
    qsizetype at = 0;
    // Each length is read up to its colon, then exactly that many bytes are taken, so a colon
    // inside a value is never taken for a separator. For 2:ab3:xyz, at goes 0, 4, 9 and two
    // entries come back; a tail with no colon ends the loop.
    while (at < key.size()) {
        const qsizetype colon = key.indexOf(':', at);
        if (colon < 0) break;
        const qsizetype length = key.mid(at, colon - at).toLongLong();
        values.push_back(StoredValue::Decoded(key.mid(colon + 1, length)));
        at = colon + 1 + length;
    }
    return values;
}

QByteArray EncodeColumns(const std::vector<ColumnChange>& columns) {
    // As EncodeKey of position, name, key, before and after per column, the names' values made
    // once (a run writes the same few columns a hundred thousand times).
    thread_local std::unordered_map<QString, StoredValue> names;
    QByteArray packed;
    QByteArray scratch;
    packed.reserve(static_cast<qsizetype>(columns.size()) * 48);
    for (const ColumnChange& column : columns) {
        // Names come from this thread's own cache, so no lock is needed; it gains one entry per
        // distinct column name and is never emptied.
        auto name = names.find(column.column);
        if (name == names.end())
            name = names.emplace(column.column, StoredValue::Text(column.column)).first;
        AppendValue(packed, StoredValue::Integer(column.position), scratch);
        AppendValue(packed, name->second, scratch);
        AppendValue(packed, StoredValue::Integer(column.key ? 1 : 0), scratch);
        AppendValue(packed, column.before, scratch);
        AppendValue(packed, column.after, scratch);
    }
    return packed;
}

std::vector<ColumnChange> DecodeColumns(const QByteArray& packed) {
    const std::vector<StoredValue> values = DecodeKey(packed);
    std::vector<ColumnChange> columns;
    columns.reserve(values.size() / 5);
    // Values come in groups of five, in the order EncodeColumns wrote them; a trailing group of
    // fewer than five is dropped.
    for (size_t at = 0; at + 5 <= values.size(); at += 5) {
        columns.push_back({static_cast<int>(values[at].integer()), values[at + 1].Shown(),
                           values[at + 2].integer() != 0, values[at + 3], values[at + 4]});
    }
    return columns;
}

namespace {

// Takes the values at the key positions, in the key's order, and encodes them; every position must
// lie inside values.
QByteArray KeyOf(const std::vector<int>& positions, const std::vector<StoredValue>& values) {
    std::vector<StoredValue> key;
    key.reserve(positions.size());
    for (int position : positions)
        key.push_back(values[static_cast<size_t>(position)]);
    return EncodeKey(key);
}

bool IsKey(const std::vector<int>& positions, int position) {
    return std::find(positions.begin(), positions.end(), position) != positions.end();
}

// Lists every column: an insert's values go to after and a delete's to before, the other side
// staying empty. With no key columns, no column is marked key, whatever the positions hold.
RowChange Whole(const QString& table, const QStringList& columns, const QStringList& keyColumns,
                Operation operation, const std::vector<StoredValue>& values) {
    const std::vector<int> positions = KeyPositions(keyColumns, columns);
    RowChange change;
    change.table = table;
    change.keyColumns = keyColumns;
    change.key = KeyOf(positions, values);
    change.operation = operation;
    change.columns.reserve(columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        ColumnChange column{i, columns[i], !keyColumns.isEmpty() && IsKey(positions, i), {}, {}};
        (operation == Operation::Insert ? column.after : column.before) =
            values[static_cast<size_t>(i)];
        change.columns.push_back(std::move(column));
    }
    return change;
}

// A column's values as far as they are known, before and after.
struct Known {
    QString column;
    bool key = false;
    std::optional<StoredValue> before, after;
};

}  // namespace

RowChange ChangeOfInsert(const QString& table, const QStringList& columns,
                         const QStringList& keyColumns, const std::vector<StoredValue>& after) {
    return Whole(table, columns, keyColumns, Operation::Insert, after);
}

RowChange ChangeOfDelete(const QString& table, const QStringList& columns,
                         const QStringList& keyColumns, const std::vector<StoredValue>& before) {
    return Whole(table, columns, keyColumns, Operation::Delete, before);
}

std::vector<RowChange> ChangesOfUpdate(const QString& table, const QStringList& columns,
                                       const QStringList& keyColumns,
                                       const std::vector<StoredValue>& before,
                                       const std::vector<StoredValue>& after) {
    const std::vector<int> positions = KeyPositions(keyColumns, columns);
    const QByteArray oldKey = KeyOf(positions, before);
    const QByteArray newKey = KeyOf(positions, after);
    // A changed key means the row under the old key went and one under the new key came, so the
    // result is a delete and then an insert. A table keyed by its whole row takes this path for
    // every write, and a write that left every value as it was gives nothing.
    if (oldKey != newKey || keyColumns.isEmpty()) {
        if (before == after) return {};
        return {ChangeOfDelete(table, columns, keyColumns, before),
                ChangeOfInsert(table, columns, keyColumns, after)};
    }
    RowChange change;
    change.table = table;
    change.keyColumns = keyColumns;
    change.key = oldKey;
    change.operation = Operation::Update;
    bool changed = false;
    // Key columns are always kept so the change still names its row; other columns only where they
    // differ. Columns Id, Price, Name keyed by Id, before 7, 10, A and after 7, 12, A give Id 7 to
    // 7 and Price 10 to 12, with Name left out.
    for (int i = 0; i < columns.size(); ++i) {
        const auto at = static_cast<size_t>(i);
        const bool key = IsKey(positions, i);
        if (!key && before[at] == after[at]) continue;
        changed = changed || !key;
        change.columns.push_back({i, columns[i], key, before[at], after[at]});
    }
    if (!changed) return {};
    return {change};
}

std::optional<RowChange> Compose(const RowChange& earlier, const RowChange& later) {
    RowChange result;
    result.table = later.table;
    result.keyColumns = later.keyColumns;
    result.key = later.key;
    // Earlier inserting 2 copies and later deleting 1 nets 2 minus 1, so the result inserts one
    // copy; an insert of 1 and a delete of 1 net to 0 and cancel.
    if (later.wholeRowKey()) {
        // Rows alike are counted: what was added less what was deleted.
        const auto net = [](const RowChange& change) {
            return change.operation == Operation::Delete ? -change.copies : change.copies;
        };
        const int64_t copies = net(earlier) + net(later);
        if (copies == 0) return std::nullopt;
        result.operation = copies > 0 ? Operation::Insert : Operation::Delete;
        result.copies = copies > 0 ? copies : -copies;
        result.columns = later.columns;
        for (ColumnChange& column : result.columns) {
            // The same values, held on the side the operation reads.
            const StoredValue value =
                later.operation == Operation::Insert ? column.after : column.before;
            column.before = result.operation == Operation::Delete ? value : StoredValue();
            column.after = result.operation == Operation::Insert ? value : StoredValue();
        }
        return result;
    }

    // Keyed by position, so the result's columns come out in the table's order.
    std::map<int, Known> known;
    const auto note = [&known](const ColumnChange& column) -> Known& {
        Known& entry = known[column.position];
        entry.column = column.column;
        entry.key = column.key;
        return entry;
    };
    // Before: the earliest value known of each column.
    for (const RowChange* change : {&earlier, &later}) {
        // An insert has no before. Once earlier has inserted the row, it did not exist at the
        // start, so later's before values are skipped too. Earlier is visited first, so for a
        // column both list, its value wins.
        if (change->operation == Operation::Insert) continue;
        if (change == &later && earlier.operation == Operation::Insert) continue;
        for (const ColumnChange& column : change->columns) {
            Known& entry = note(column);
            if (!entry.before) entry.before = column.before;
        }
    }
    // After: the latest value known of each column.
    const bool exists = later.operation != Operation::Delete;
    if (exists) {
        for (const RowChange* change : {&earlier, &later}) {
            if (change->operation == Operation::Delete) continue;
            // Later is visited last, so its after values overwrite earlier's.
            if (change == &earlier && later.operation == Operation::Insert) continue;
            for (const ColumnChange& column : change->columns)
                note(column).after = column.after;
        }
    }
    const bool existed = earlier.operation != Operation::Insert;
    // Inserted and then deleted within the run, the row neither began nor ended, so there is no
    // change.
    if (!existed && !exists) return std::nullopt;
    result.operation =
        existed ? (exists ? Operation::Update : Operation::Delete) : Operation::Insert;
    bool changed = false;
    for (auto& [position, entry] : known) {
        ColumnChange column{position, entry.column, entry.key, {}, {}};
        if (result.operation == Operation::Update) {
            // An update needs both ends of a column, so a column known on one side only is left
            // out. Price 10 to 12 and then 12 to 10 gives before 10 and after 10, which is
            // dropped; with only the key left, the whole change is none.
            if (!entry.before || !entry.after) continue;
            if (!entry.key && *entry.before == *entry.after) continue;
            changed = changed || !entry.key;
            column.before = *entry.before;
            column.after = *entry.after;
        } else if (result.operation == Operation::Delete) {
            if (!entry.before) continue;
            column.before = *entry.before;
        } else {
            if (!entry.after) continue;
            column.after = *entry.after;
        }
        result.columns.push_back(std::move(column));
    }
    if (result.operation == Operation::Update && !changed) return std::nullopt;
    return result;
}

}  // namespace velthorn::journal
