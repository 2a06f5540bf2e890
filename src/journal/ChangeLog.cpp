/*
 * Encodes a journal entry's row writes compactly and decodes them back into row changes. The
 * writer keeps two buffers: a header that defines each table it has seen (number, name, columns)
 * and a body of write records that name tables by number. Tables() prefixes the header with a
 * format byte and the body's length, and DecodeChangeLog checks both before reading. Numbers are
 * seven-bit varints and integers are zigzagged. Key columns are not stored but found again from
 * each table's name and columns. Clear starts a new entry while table numbers keep counting.
 */
#include "journal/ChangeLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Error.h"
#include "journal/TableKeys.h"

namespace velthorn::journal {

using sql::RowImage;
using sql::RowWrite;
using sql::StoredValue;

namespace {
// The first byte of every table block; DecodeChangeLog refuses any other value.
constexpr char kEntryFormat = 1;

// What a write record is.
enum Record : char {
    // kUpdateSome is written only for a table that has key columns and only when no key value
    // changed; every other update is written as kUpdateAll.
    kUpdateSome = 'U',  // the key columns and the changed ones, each with its position
    kUpdateAll = 'F',   // every column before and after
    kInsert = 'I',      // every column after
    kDelete = 'D',      // every column before
};
// The byte in front of each value that says how the following bytes are read; DecodeChangeLog
// treats any other byte as damage.
enum ValueKind : char {
    kNull = 0,
    kInteger = 1,
    kReal = 2,
    kText = 3,
    kBytes = 4,
    kWholeReal = 5,  // a real of no fraction, not negative, held as its whole number
};
// Below 2^53 every whole number is a real exactly.
constexpr double kWholeRealLimit = 9007199254740992.0;

// Example: 300 is written as 0xAC 0x02, that is, the low seven bits 0x2C with the high bit set,
// then 2. A number below 128 takes one byte, and a 64-bit number takes at most ten.
void AppendNumber(QByteArray& out, uint64_t number) {
    // Seven bits a byte, the high bit set on all but the last.
    while (number >= 0x80) {
        out += static_cast<char>((number & 0x7f) | 0x80);
        number >>= 7;
    }
    out += static_cast<char>(number);
}

// The length comes first so the reader knows where the bytes end.
void AppendBytes(QByteArray& out, const QByteArray& bytes) {
    AppendNumber(out, static_cast<uint64_t>(bytes.size()));
    out += bytes;
}

// Eight raw bytes of the double in the machine's own byte order, which Reader copies back with
// memcpy.
void AppendEight(QByteArray& out, const void* eight) {
    out.append(static_cast<const char*>(eight), 8);
}

void AppendValue(QByteArray& out, const RowImage::View& value) {
    switch (value.kind) {
        case StoredValue::Kind::Null:
            out += kNull;
            return;
        case StoredValue::Kind::Integer: {
            // Zigzag, then seven bits a byte: identifiers and small amounts take a few bytes.
            out += kInteger;
            const auto number = static_cast<uint64_t>(value.integer);
            // Example: 3 becomes 6 and -3 becomes 5, with the sign moved to the low bit. So -1
            // takes one byte instead of ten.
            AppendNumber(out, (number << 1) ^ (value.integer < 0 ? ~uint64_t{0} : 0));
            return;
        }
        case StoredValue::Kind::Real: {
            const double number = value.real;
            // A whole amount as its whole number (a real still): most prices are.
            if (number >= -kWholeRealLimit && number <= kWholeRealLimit &&
                number == std::trunc(number) && !std::signbit(number)) {
                out += kWholeReal;
                AppendNumber(out, static_cast<uint64_t>(number));
                return;
            }
            out += kReal;
            AppendEight(out, &number);
            return;
        }
        case StoredValue::Kind::Text:
        case StoredValue::Kind::Bytes:
            out += value.kind == StoredValue::Kind::Text ? kText : kBytes;
            // Text and bytes are written alike: a length, then the raw bytes as the row image
            // holds them.
            AppendNumber(out, static_cast<uint64_t>(value.size));
            out.append(value.bytes, value.size);
            return;
    }
}

// Reads an entry front to back; any read past its end or of an unknown kind is damage.
class Reader {
  public:
    Reader(const char* at, const char* end) : at_(at), end_(end) {}
    bool atEnd() const { return at_ == end_; }

    char Byte() {
        Need(1);
        return *at_++;
    }
    // Reads a varint of at most ten bytes. If the tenth byte still has its high bit set, the data
    // is treated as damage rather than a number.
    uint64_t Number() {
        uint64_t number = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const auto byte = static_cast<unsigned char>(Byte());
            number |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if (!(byte & 0x80)) return number;
        }
        Damaged();
    }
    int Small() {
        const uint64_t number = Number();
        // Counts, positions and table numbers are capped at 2^30, so a damaged number cannot ask
        // for a huge reserve or overflow an int.
        if (number > 1u << 30) Damaged();
        return static_cast<int>(number);
    }
    QByteArray Bytes() {
        const uint64_t size = Number();
        // A size beyond the bytes that remain is damage and is caught before any copy.
        Need(size);
        QByteArray bytes(at_, static_cast<qsizetype>(size));
        at_ += size;
        return bytes;
    }
    StoredValue Value() {
        switch (Byte()) {
            case kNull:
                return {};
            case kInteger: {
                const uint64_t zigzag = Number();
                return StoredValue::Integer(
                    static_cast<int64_t>((zigzag >> 1) ^ (~(zigzag & 1) + 1)));
            }
            case kReal: {
                double number = 0;
                Eight(&number);
                return StoredValue::Real(number);
            }
            case kWholeReal: {
                const uint64_t whole = Number();
                // The writer never puts a number above 2^53 here, so a larger one is damage.
                if (whole > static_cast<uint64_t>(kWholeRealLimit)) Damaged();
                return StoredValue::Real(static_cast<double>(whole));
            }
            case kText:
                return StoredValue::TextUtf8(Bytes());
            case kBytes:
                return StoredValue::Bytes(Bytes());
            default:
                Damaged();
        }
    }
    // Reads `count` values in column order, the way kUpdateAll, kInsert and kDelete records write
    // them.
    std::vector<StoredValue> Values(int count) {
        std::vector<StoredValue> values;
        values.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            values.push_back(Value());
        return values;
    }

    [[noreturn]] static void Damaged() {
        throw VelthornError(QStringLiteral("the journal holds a damaged entry"));
    }

  private:
    // Compares against the bytes that remain, so even a huge size is refused without adding it to
    // a pointer.
    void Need(uint64_t bytes) const {
        if (bytes > static_cast<uint64_t>(end_ - at_)) Damaged();
    }
    void Eight(void* to) {
        Need(8);
        std::memcpy(to, at_, 8);
        at_ += 8;
    }
    const char* at_;
    const char* end_;
};

// A table as decoded from the header, with its key columns and their positions found again from
// its name and columns.
struct DecodedTable {
    QString name;
    QStringList columns;
    QStringList keyColumns;
    std::vector<int> keyPositions;
};
}  // namespace

// Returns the table's entry and numbers the table on first sight. The table's definition goes into
// the header once per journal entry, at its first write after Clear.
ChangeLogWriter::Table& ChangeLogWriter::TableOf(const QString& table, const QStringList& columns) {
    auto it = tables_.find(table);
    if (it == tables_.end() || it->second.columns != columns) {
        // A shape not seen before (a table made again with other columns) is a table of its own.
        Table entry;
        entry.number = nextNumber_++;
        entry.columns = columns;
        const QStringList keyColumns = KeyColumnsOf(table, columns);
        // A table without key columns keeps no key positions, so its updates are always written
        // whole.
        if (!keyColumns.isEmpty()) entry.keyPositions = KeyPositions(keyColumns, columns);
        entry.isKey.assign(static_cast<size_t>(columns.size()), false);
        for (int position : entry.keyPositions)
            entry.isKey[static_cast<size_t>(position)] = true;
        // insert_or_assign stores the new shape under the name, so a later write with the old
        // columns gets yet another number. Both definitions can then appear in one header.
        it = tables_.insert_or_assign(table, std::move(entry)).first;
    }
    Table& entry = it->second;
    if (!entry.definedInEntry) {
        AppendNumber(header_, static_cast<uint64_t>(entry.number));
        AppendBytes(header_, table.toUtf8());
        AppendNumber(header_, static_cast<uint64_t>(columns.size()));
        for (const QString& column : columns)
            AppendBytes(header_, column.toUtf8());
        entry.definedInEntry = true;
    }
    return entry;
}

// Appends one write to the body, defining the table in the header first where needed.
void ChangeLogWriter::Add(RowWrite write, const QString& table, const QStringList& columns,
                          const RowImage& row) {
    const Table& entry = TableOf(table, columns);
    const int count = row.count();
    if (write == RowWrite::Update) {
        // One look at each column: which changed, and whether the key did.
        changed_.clear();
        bool keyChanged = false, valueChanged = false;
        for (int i = 0; i < count; ++i) {
            const bool changed = row.Changed(i);
            const bool key = i < static_cast<int>(entry.isKey.size()) && entry.isKey[i];
            if (key || changed) changed_.push_back(i);
            keyChanged = keyChanged || (key && changed);
            valueChanged = valueChanged || changed;
        }
        if (!valueChanged) return;  // written as it was: no change
        // Example: with the key at position 0 and only column 3 changed, the record is 'U', the
        // table's number, 2, then position 0 with before and after, then position 3 with before
        // and after. The key is carried even when unchanged so that the decoder can name the row.
        if (!keyChanged && !entry.keyPositions.empty()) {
            body_ += kUpdateSome;
            AppendNumber(body_, static_cast<uint64_t>(entry.number));
            AppendNumber(body_, changed_.size());
            for (int i : changed_) {
                AppendNumber(body_, static_cast<uint64_t>(i));
                AppendValue(body_, row.BeforeView(i));
                AppendValue(body_, row.AfterView(i));
            }
            return;
        }
    }
    // Reached for inserts, for deletes, and for updates that changed a key or belong to a table
    // with no key.
    const char record = write == RowWrite::Update   ? kUpdateAll
                        : write == RowWrite::Insert ? kInsert
                                                    : kDelete;
    body_ += record;
    AppendNumber(body_, static_cast<uint64_t>(entry.number));
    // An insert carries only after values, a delete only before values, and a whole update carries
    // both, each in column order.
    if (write != RowWrite::Insert) {
        for (int i = 0; i < count; ++i)
            AppendValue(body_, row.BeforeView(i));
    }
    if (write != RowWrite::Delete) {
        for (int i = 0; i < count; ++i)
            AppendValue(body_, row.AfterView(i));
    }
}

// Drops the writes added after `mark`, which is a body size taken earlier; a mark at or past the
// end leaves the body as it is. Definitions added to the header since the mark stay.
void ChangeLogWriter::TruncateTo(size_t mark) {
    if (mark < static_cast<size_t>(body_.size())) body_.truncate(static_cast<qsizetype>(mark));
}

// The table block stored beside the body: the format byte, the body's length as a varint, then the
// definitions.
QByteArray ChangeLogWriter::Tables() const {
    QByteArray tables;
    tables.reserve(header_.size() + 12);
    tables += kEntryFormat;
    // So that writes cut short between two of them are seen to be.
    AppendNumber(tables, static_cast<uint64_t>(body_.size()));
    tables += header_;
    return tables;
}

// Starts a new entry in which every table is defined again at its next write. Numbers keep
// counting, so one number never names two shapes.
void ChangeLogWriter::Clear() {
    header_.clear();
    body_.clear();
    for (auto& [name, table] : tables_)
        table.definedInEntry = false;
}

// Decodes the table block first, then the body record by record. It raises on a format byte other
// than 1, a body size that differs from the recorded one, an unknown table number or record byte,
// a position out of range, or any read past the end.
std::vector<RowChange> DecodeChangeLog(const QByteArray& tableBytes, const QByteArray& body) {
    Reader names(tableBytes.constData(), tableBytes.constData() + tableBytes.size());
    if (names.Byte() != kEntryFormat) Reader::Damaged();
    // A body that was cut short, or that grew after its table block was written, fails here.
    if (names.Number() != static_cast<uint64_t>(body.size())) Reader::Damaged();
    std::unordered_map<int, DecodedTable> tables;
    while (!names.atEnd()) {
        const int number = names.Small();
        DecodedTable table;
        table.name = QString::fromUtf8(names.Bytes());
        const int count = names.Small();
        for (int i = 0; i < count; ++i)
            table.columns << QString::fromUtf8(names.Bytes());
        table.keyColumns = KeyColumnsOf(table.name, table.columns);
        table.keyPositions = KeyPositions(table.keyColumns, table.columns);
        tables[number] = std::move(table);
    }

    std::vector<RowChange> changes;
    Reader writes(body.constData(), body.constData() + body.size());
    while (!writes.atEnd()) {
        const char record = writes.Byte();
        // Each record names its table by the number the header gave it.
        const auto found = tables.find(writes.Small());
        if (found == tables.end()) Reader::Damaged();
        const DecodedTable& table = found->second;
        const auto count = static_cast<int>(table.columns.size());
        switch (record) {
            case kUpdateSome: {
                RowChange change;
                change.table = table.name;
                change.keyColumns = table.keyColumns;
                change.operation = Operation::Update;
                // Key values follow the order of the table's key positions. Each is the column's
                // before value, taken from the key positions the writer always includes in a
                // kUpdateSome record.
                std::vector<StoredValue> key(table.keyPositions.size());
                const int written = writes.Small();
                for (int n = 0; n < written; ++n) {
                    const int position = writes.Small();
                    // Positions come from Small and so are never negative; only ones that are too
                    // large need checking.
                    if (position >= count) Reader::Damaged();
                    ColumnChange column{position, table.columns[position], false, writes.Value(),
                                        writes.Value()};
                    const auto at =
                        std::find(table.keyPositions.begin(), table.keyPositions.end(), position);
                    if (at != table.keyPositions.end()) {
                        column.key = true;
                        key[static_cast<size_t>(at - table.keyPositions.begin())] = column.before;
                    }
                    change.columns.push_back(std::move(column));
                }
                change.key = EncodeKey(key);
                changes.push_back(std::move(change));
                break;
            }
            case kUpdateAll: {
                const std::vector<StoredValue> before = writes.Values(count);
                const std::vector<StoredValue> after = writes.Values(count);
                // One update record can give more than one change, so each one is appended.
                for (RowChange& change :
                     ChangesOfUpdate(table.name, table.columns, table.keyColumns, before, after))
                    changes.push_back(std::move(change));
                break;
            }
            case kInsert:
                changes.push_back(ChangeOfInsert(table.name, table.columns, table.keyColumns,
                                                 writes.Values(count)));
                break;
            case kDelete:
                changes.push_back(ChangeOfDelete(table.name, table.columns, table.keyColumns,
                                                 writes.Values(count)));
                break;
            default:
                Reader::Damaged();
        }
    }
    return changes;
}

}  // namespace velthorn::journal
