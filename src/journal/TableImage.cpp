/*
 * Takes an image of the run's product tables before its first write, and later turns the
 * difference between that image and the tables into row changes. A table is held in memory either
 * by key, each key mapping to its encoded row, or, where it has no key or a key held twice, as
 * counts of identical encoded rows. Where the dialect copies tables on the server, keyed tables
 * are copied into side tables instead. The image is encoded for the journal, decoded again if the
 * run is compared later, and compared by ChangesSince, which empties what it held; DropCopies then
 * removes the copies.
 */
#include "journal/TableImage.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>
#include <unordered_set>

#include "base/Error.h"
#include "journal/TableKeys.h"
#include "schema/JournalStatements.h"
#include "sql/Recordset.h"

namespace velthorn::journal {

using sql::StoredValue;

namespace {
constexpr quint32 kImageFormat = 0x56494d32;  // "VIM2"

// Values at the given positions, in that order; each position must lie within the row.
std::vector<StoredValue> KeyOf(const std::vector<StoredValue>& row, const std::vector<int>& at) {
    std::vector<StoredValue> key;
    key.reserve(at.size());
    for (const int position : at)
        key.push_back(row[static_cast<size_t>(position)]);
    return key;
}

// Whether the database has `table`, matched without regard to case (a server may fold names).
bool HasTable(const QStringList& tables, const QString& table) {
    return std::any_of(tables.begin(), tables.end(), [&table](const QString& name) {
        return name.compare(table, Qt::CaseInsensitive) == 0;
    });
}
}  // namespace

// Runs statement, or a select of the whole table when it is empty, and hands each row's values and
// encoded row to each. The first read fixes the table's column list; any later read must name the
// same columns in the same order or it throws. values is reused for every row, so each must copy
// what it keeps.
template <typename Each>
void TableImages::ReadRows(sql::Connection& connection, const QString& table, QStringList* columns,
                           Each each, const QString& statement) {
    sql::Recordset rows;
    rows.Open(statement.isEmpty() ? schema::journal::SelectWholeTable(table) : statement,
              connection);
    QStringList named;
    for (const QString& column : rows.columns())
        named << column;
    if (columns->isEmpty()) {
        *columns = named;
    } else if (named != *columns) {
        throw VelthornError(
            QStringLiteral("the columns of %1 changed while the run wrote to it").arg(table));
    }
    std::vector<StoredValue> values(static_cast<size_t>(named.size()));
    for (; !rows.isEOF(); rows.MoveNext()) {
        for (int i = 0; i < named.size(); ++i)
            values[static_cast<size_t>(i)] = StoredValue::FromVariant(rows.ValueAt(i));
        each(values, EncodeKey(values));
    }
    rows.Close();
}

TableImages::Table TableImages::Shaped(sql::Connection& connection, const QString& name) {
    Table table;
    table.name = name;
    sql::Recordset shape;
    // A select that returns no row gives the column names alone.
    shape.Open(schema::journal::SelectNoRow(name), connection);
    for (const QString& column : shape.columns())
        table.columns << column;
    shape.Close();
    table.keyColumns = KeyColumnsOf(name, table.columns);
    table.keyAt = KeyPositions(table.keyColumns, table.columns);
    return table;
}

// Moves every keyed row into the counts of alike rows and leaves the table with no key, so later
// reads and compares take the counting path.
void TableImages::Unkey(Table& table) {
    table.keyColumns.clear();
    table.keyAt = KeyPositions(table.keyColumns, table.columns);
    for (const auto& [key, row] : table.rows)
        ++table.alike[row];
    table.rows.clear();
}

void TableImages::Hold(sql::Connection& connection, Table& table, const QString& statement) {
    if (!table.keyColumns.isEmpty()) {
        bool keyTwice = false;
        ReadRows(
            connection, table.name, &table.columns,
            [&table, &keyTwice](const std::vector<StoredValue>& values, QByteArray encoded) {
                // emplace fails on a key already held, which marks the key as held twice; the read
                // still goes on to its end.
                keyTwice =
                    !table.rows.emplace(EncodeKey(KeyOf(values, table.keyAt)), std::move(encoded))
                         .second ||
                    keyTwice;
            },
            statement);
        if (!keyTwice) return;
        // A key held twice is no key: the rows are counted alike, read again.
        table.rows.clear();
        // The rows are cleared first, so Unkey counts nothing from this read, and the read below
        // counts each row exactly once.
        Unkey(table);
    }
    ReadRows(
        connection, table.name, &table.columns,
        [&table](const std::vector<StoredValue>&, const QByteArray& encoded) {
            ++table.alike[encoded];
        },
        statement);
}

TableImages TableImages::Read(sql::Connection& connection, const QStringList& tables) {
    TableImages image;
    const QStringList present = connection.Tables();
    for (const QString& name : tables) {
        // A table the database lacks is skipped, not an error; the name is matched without regard
        // to case but kept as the caller gave it.
        if (!HasTable(present, name)) continue;
        Table table = Shaped(connection, name);
        Hold(connection, table, QString());
        image.tables_.push_back(std::move(table));
    }
    return image;
}

TableImages TableImages::CopyThere(sql::Connection& connection, const QStringList& tables,
                                   const QString& token) {
    if (!connection.dialect().copiesTablesThere()) return Read(connection, tables);
    TableImages image;
    const QStringList present = connection.Tables();
    try {
        for (const QString& name : tables) {
            if (!HasTable(present, name)) continue;
            Table table = Shaped(connection, name);
            if (table.keyColumns.isEmpty()) {
                // Rows counted alike (the pool, the work lists) are few: held here.
                Hold(connection, table, QString());
            } else {
                // Copies are named from the token and the table, so runs with different tokens do
                // not share a copy.
                const QString copy = QStringLiteral("vtj_%1_%2").arg(token, name);
                connection.Execute(schema::journal::CopyTable(connection.dialect(), name, copy));
                table.copy = copy;
            }
            image.tables_.push_back(std::move(table));
        }
    } catch (...) {
        // Copies already made are dropped before the rethrow, so a half-built image does not keep
        // them.
        image.DropCopies(connection);
        throw;
    }
    return image;
}

void TableImages::DropCopies(sql::Connection& connection) {
    for (Table& table : tables_) {
        if (table.copy.isEmpty()) continue;
        try {
            connection.Execute(schema::journal::DropCopy(table.copy));
        } catch (const VelthornError&) {
            // Left on the database: a copy of the product's own rows, and no harm to them.
        }
        // The name is cleared whether or not the drop worked, so a second call tries no table
        // again.
        table.copy.clear();
    }
}

QByteArray TableImages::Encoded() const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kImageFormat << static_cast<quint32>(tables_.size());
    for (const Table& table : tables_) {
        out << table.name << table.copy << table.columns << table.keyColumns;
        // Keyed rows are written without their keys; Decoded rebuilds each key from the row's
        // values and the key positions.
        out << static_cast<quint64>(table.rows.size());
        for (const auto& [key, row] : table.rows)
            out << row;
        out << static_cast<quint64>(table.alike.size());
        for (const auto& [row, count] : table.alike)
            out << row << count;
    }
    return bytes;
}

TableImages TableImages::Decoded(const QByteArray& bytes) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    const auto damaged = [] {
        return VelthornError(QStringLiteral("the journal's image of a run's tables is damaged"));
    };
    quint32 format = 0, count = 0;
    in >> format >> count;
    // A wrong leading format number or a short stream means the bytes are no image of this kind.
    if (in.status() != QDataStream::Ok || format != kImageFormat) throw damaged();
    TableImages image;
    for (quint32 t = 0; t < count; ++t) {
        Table table;
        in >> table.name >> table.copy >> table.columns >> table.keyColumns;
        table.keyAt = KeyPositions(table.keyColumns, table.columns);
        quint64 rows = 0;
        in >> rows;
        // The loops stop at the first stream error; the status check after them then throws.
        for (quint64 r = 0; r < rows && in.status() == QDataStream::Ok; ++r) {
            QByteArray row;
            in >> row;
            const std::vector<StoredValue> values = DecodeKey(row);
            // A row whose value count differs from the table's columns cannot be keyed, so it is
            // refused.
            if (values.size() != static_cast<size_t>(table.columns.size())) throw damaged();
            table.rows.emplace(EncodeKey(KeyOf(values, table.keyAt)), std::move(row));
        }
        quint64 alike = 0;
        in >> alike;
        for (quint64 r = 0; r < alike && in.status() == QDataStream::Ok; ++r) {
            QByteArray row;
            qint64 copies = 0;
            in >> row >> copies;
            table.alike.emplace(std::move(row), copies);
        }
        if (in.status() != QDataStream::Ok) throw damaged();
        image.tables_.push_back(std::move(table));
    }
    // Bytes left after the last table also count as damage.
    if (!in.atEnd()) throw damaged();
    return image;
}

void TableImages::Compare(sql::Connection& connection, Table& table, std::vector<RowChange>& out) {
    if (!table.keyColumns.isEmpty()) {
        std::unordered_set<QByteArray> seen;
        std::vector<RowChange> found;
        bool keyTwice = false;
        // Each current row is matched by key against the image. A key the image lacks is an
        // insert; a key whose encoded row differs gives an update, or a delete and an insert; an
        // identical row gives nothing.
        ReadRows(connection, table.name, &table.columns,
                 [&](const std::vector<StoredValue>& values, const QByteArray& encoded) {
                     QByteArray key = EncodeKey(KeyOf(values, table.keyAt));
                     const auto was = table.rows.find(key);
                     // A key read a second time marks the table as keyed twice, and that row is
                     // not compared.
                     if (!seen.insert(std::move(key)).second) {
                         keyTwice = true;
                         return;
                     }
                     if (was == table.rows.end()) {
                         found.push_back(
                             ChangeOfInsert(table.name, table.columns, table.keyColumns, values));
                     } else if (was->second != encoded) {
                         for (RowChange& change :
                              ChangesOfUpdate(table.name, table.columns, table.keyColumns,
                                              DecodeKey(was->second), values))
                             found.push_back(std::move(change));
                     }
                 });
        if (!keyTwice) {
            // What the image holds and the table no longer does was deleted.
            for (const auto& [key, row] : table.rows) {
                if (!seen.count(key)) {
                    found.push_back(ChangeOfDelete(table.name, table.columns, table.keyColumns,
                                                   DecodeKey(row)));
                }
            }
            // The held rows are used up here, so comparing the same image again would take every
            // current row as inserted.
            table.rows.clear();
            for (RowChange& change : found)
                out.push_back(std::move(change));
            return;
        }
        // The run left a key twice: the table's rows are counted alike, before and after.
        Unkey(table);
    }
    // An image holding a row three times and a table holding it once give one delete with 2
    // copies; a row present only now gives an insert with its count.
    std::unordered_map<QByteArray, qint64> alikeNow;
    ReadRows(connection, table.name, &table.columns,
             [&alikeNow](const std::vector<StoredValue>&, const QByteArray& encoded) {
                 ++alikeNow[encoded];
             });
    for (const auto& [row, now] : alikeNow) {
        const auto was = table.alike.find(row);
        const qint64 before = was == table.alike.end() ? 0 : was->second;
        // Matched rows are erased, so what stays in alike after this loop are rows the table no
        // longer holds at all.
        if (was != table.alike.end()) table.alike.erase(was);
        if (now == before) continue;
        RowChange change =
            now > before
                ? ChangeOfInsert(table.name, table.columns, table.keyColumns, DecodeKey(row))
                : ChangeOfDelete(table.name, table.columns, table.keyColumns, DecodeKey(row));
        change.copies = now > before ? now - before : before - now;
        out.push_back(std::move(change));
    }
    for (const auto& [row, before] : table.alike) {
        RowChange change =
            ChangeOfDelete(table.name, table.columns, table.keyColumns, DecodeKey(row));
        change.copies = before;
        out.push_back(std::move(change));
    }
    // Emptied like the keyed rows: the image is used up.
    table.alike.clear();
}

void TableImages::CompareCopy(sql::Connection& connection, Table& table,
                              std::vector<RowChange>& out) {
    try {
        CompareOnServer(connection, table, out);
    } catch (const VelthornError&) {
        // The server cannot compare these rows (a column of a type EXCEPT refuses, SQL Server's
        // ntext): the copy is read whole instead, and compared here.
        table.rows.clear();
        // Rows are cleared so the keyed read of the copy starts empty; the copy's rows become the
        // image, and Compare then reads the live table against it.
        Hold(connection, table, schema::journal::SelectWholeTable(table.copy));
        Compare(connection, table, out);
    }
}

void TableImages::CompareOnServer(sql::Connection& connection, Table& table,
                                  std::vector<RowChange>& out) {
    namespace sj = schema::journal;
    bool keyTwice = false;
    std::unordered_map<QByteArray, std::vector<StoredValue>> before;
    // The first statement's rows are the before side, held by key; the second's are the now side,
    // kept in read order.
    ReadRows(
        connection, table.name, &table.columns,
        [&](const std::vector<StoredValue>& values, const QByteArray&) {
            keyTwice =
                !before.emplace(EncodeKey(KeyOf(values, table.keyAt)), values).second || keyTwice;
        },
        sj::RowsOnlyIn(table.copy, table.name));
    std::vector<std::pair<QByteArray, std::vector<StoredValue>>> now;
    std::unordered_set<QByteArray> nowKeys;
    ReadRows(
        connection, table.name, &table.columns,
        [&](const std::vector<StoredValue>& values, const QByteArray&) {
            QByteArray key = EncodeKey(KeyOf(values, table.keyAt));
            keyTwice = !nowKeys.insert(key).second || keyTwice;
            now.emplace_back(std::move(key), values);
        },
        sj::RowsOnlyIn(table.name, table.copy));
    if (keyTwice) {
        // A key held twice: the table's rows are counted alike, the copy's read whole.
        Unkey(table);
        Hold(connection, table, sj::SelectWholeTable(table.copy));
        Compare(connection, table, out);
        return;
    }
    // A key on both sides gives whatever ChangesOfUpdate returns; a key found only now gives an
    // insert; keys left in before after this loop give deletes.
    for (const auto& [key, values] : now) {
        const auto was = before.find(key);
        if (was == before.end()) {
            out.push_back(ChangeOfInsert(table.name, table.columns, table.keyColumns, values));
            continue;
        }
        for (RowChange& change :
             ChangesOfUpdate(table.name, table.columns, table.keyColumns, was->second, values))
            out.push_back(std::move(change));
        before.erase(was);
    }
    for (const auto& [key, values] : before)
        out.push_back(ChangeOfDelete(table.name, table.columns, table.keyColumns, values));
}

std::vector<RowChange> TableImages::ChangesSince(sql::Connection& connection) {
    std::vector<RowChange> changes;
    for (Table& table : tables_) {
        // A table with no copy, including a keyless one held in memory under a copying dialect, is
        // compared here; a copied table goes through the server compare.
        if (table.copy.isEmpty()) {
            Compare(connection, table, changes);
        } else {
            CompareCopy(connection, table, changes);
        }
    }
    return changes;
}

// Counts keyed rows once each and alike rows by their copies, so a row held 3 times counts 3.
size_t TableImages::rows() const {
    size_t count = 0;
    for (const Table& table : tables_) {
        count += table.rows.size();
        for (const auto& [row, copies] : table.alike)
            count += static_cast<size_t>(copies);
    }
    return count;
}

}  // namespace velthorn::journal
