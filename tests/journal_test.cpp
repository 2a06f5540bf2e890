// The run journal: a row's change folded from the first value before to the last value after,
// whatever engine wrote it how often; values that come back of the kind they were read; changes
// undone before their commit (a savepoint, a failed statement) never journalled; the journal's
// place, which no backup rotation and no SQLite companion name can take for its own.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cmath>
#include <limits>

#include "base/Error.h"
#include "journal/ChangeLog.h"
#include "journal/JournalPlace.h"
#include "journal/JournalRun.h"
#include "journal/JournalStore.h"
#include "journal/Recorder.h"
#include "journal/RowChange.h"
#include "journal/Settle.h"
#include "journal/TableImage.h"
#include "journal/TableKeys.h"
#include "sql/Backup.h"
#include "sql/ChangeCapture.h"
#include "sql/Connection.h"
#include "sql/ConnectionKinds.h"
#include "sql/UpdateTarget.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;
using journal::Operation;
using journal::RowChange;
using sql::StoredValue;

namespace {

// A value with its kind: i7, r99.5, t'x', null.
std::string Shown(const StoredValue& value) {
    // The kind leads each rendering, so values that print alike still differ: an integer 1 is i1,
    // a real 1 is r1, a text 1 is t'1'.
    switch (value.kind()) {
        case StoredValue::Kind::Null:
            return "null";
        case StoredValue::Kind::Integer:
            return "i" + value.Shown().toStdString();
        case StoredValue::Kind::Real:
            return "r" + value.Shown().toStdString();
        case StoredValue::Kind::Text:
            return "t'" + value.Shown().toStdString() + "'";
        case StoredValue::Kind::Bytes:
            return "b" + value.Shown().toStdString();
    }
    // Reached only for a kind value outside the listed cases.
    return "?";
}

// "update a:i1>i3" / "insert id:i9 a:i2" / "delete id:i9 a:i1" / "insert x2 ...": the columns
// that are not keys, as the operation holds them.
std::string Render(const std::optional<RowChange>& change) {
    // No change at all, as Compose gives when the two changes cancel.
    if (!change) return "none";
    std::string text = journal::OperationName(change->operation).toStdString();
    // copies counts rows alike in a table known by its whole row. It shows only when it is not 1,
    // as in delete x2.
    if (change->copies != 1) text += " x" + std::to_string(change->copies);
    for (const journal::ColumnChange& column : change->columns) {
        // An update lists only the columns that are not keys, with their values before and after.
        // An insert shows every column's value after and a delete every column's value before,
        // keys included.
        if (column.key && change->operation == Operation::Update) continue;
        text += " " + column.column.toStdString() + ":";
        if (change->operation == Operation::Update) {
            text += Shown(column.before) + ">" + Shown(column.after);
        } else {
            text += Shown(change->operation == Operation::Insert ? column.after : column.before);
        }
    }
    return text;
}

// The table Pta5 in the cases below has three columns with PartID as the key, so Row(1, 1, 5) is
// PartID 1, a 1, b 5.
const QStringList kColumns = {"PartID", "a", "b"};
const QStringList kKey = {"PartID"};
std::vector<StoredValue> Row(int64_t id, int64_t a, int64_t b) {
    return {StoredValue::Integer(id), StoredValue::Integer(a), StoredValue::Integer(b)};
}
RowChange Update(std::vector<StoredValue> before, std::vector<StoredValue> after) {
    // Only the first change is kept, which fits the updates here that keep their key. A key that
    // moves gives two changes, of which this would keep only the delete.
    return journal::ChangesOfUpdate("Pta5", kColumns, kKey, before, after).at(0);
}
RowChange Insert(std::vector<StoredValue> row) {
    return journal::ChangeOfInsert("Pta5", kColumns, kKey, row);
}
RowChange Delete(std::vector<StoredValue> row) {
    return journal::ChangeOfDelete("Pta5", kColumns, kKey, row);
}
// A table whose whole row is its key: rows alike are counted.
RowChange Pool(Operation operation) {
    // The OldID pool is given no key columns, so the whole row is its key and two identical rows
    // are counted as copies.
    const std::vector<StoredValue> row = {StoredValue::Text("Pta5"), StoredValue::Integer(9)};
    return operation == Operation::Insert
               ? journal::ChangeOfInsert("OldID", {"NameID", "OldID"}, {}, row)
               : journal::ChangeOfDelete("OldID", {"NameID", "OldID"}, {}, row);
}

struct ComposeCase {
    const char* name;
    RowChange earlier, later;
    const char* expected;
};

// Compose folds an earlier change with a later one of the same row. For one column back, one on: a
// goes 1, 2, 1 and drops out, while b goes 5, 6, 7 and keeps 5 > 7. A row deleted and added with
// other values becomes an update, and a delete after an update shows the values from before the
// update.
TEST(RowChanges, TheFirstValueBeforeAndTheLastAfterAreKept) {
    const ComposeCase cases[] = {
        {"written twice", Update(Row(1, 1, 5), Row(1, 2, 5)), Update(Row(1, 2, 5), Row(1, 3, 5)),
         "update a:i1>i3"},
        {"written back", Update(Row(1, 1, 5), Row(1, 2, 5)), Update(Row(1, 2, 5), Row(1, 1, 5)),
         "none"},
        {"two columns in turn", Update(Row(1, 1, 5), Row(1, 2, 5)),
         Update(Row(1, 2, 5), Row(1, 2, 6)), "update a:i1>i2 b:i5>i6"},
        {"one column back, one on", Update(Row(1, 1, 5), Row(1, 2, 6)),
         Update(Row(1, 2, 6), Row(1, 1, 7)), "update b:i5>i7"},
        {"added, then written", Insert(Row(9, 1, 5)), Update(Row(9, 1, 5), Row(9, 2, 5)),
         "insert PartID:i9 a:i2 b:i5"},
        {"added, then deleted", Insert(Row(9, 1, 5)), Delete(Row(9, 1, 5)), "none"},
        {"deleted, then added alike", Delete(Row(9, 1, 5)), Insert(Row(9, 1, 5)), "none"},
        {"deleted, then added otherwise", Delete(Row(9, 1, 5)), Insert(Row(9, 2, 5)),
         "update a:i1>i2"},
        {"written, then deleted", Update(Row(9, 1, 5), Row(9, 2, 5)), Delete(Row(9, 2, 5)),
         "delete PartID:i9 a:i1 b:i5"},
        {"pool: taken twice", Pool(Operation::Delete), Pool(Operation::Delete),
         "delete x2 NameID:t'Pta5' OldID:i9"},
        {"pool: taken and given back", Pool(Operation::Delete), Pool(Operation::Insert), "none"},
        {"pool: given twice", Pool(Operation::Insert), Pool(Operation::Insert),
         "insert x2 NameID:t'Pta5' OldID:i9"},
    };
    for (const ComposeCase& c : cases) {
        EXPECT_EQ(Render(journal::Compose(c.earlier, c.later)), c.expected) << c.name;
    }
}

TEST(RowChanges, AWriteIsNoChangeUnlessAValueOrItsKindChanged) {
    // Joins several changes with + and renders an empty list as none.
    const auto render = [](const std::vector<RowChange>& changes) {
        std::string text;
        for (const RowChange& change : changes)
            text += (text.empty() ? "" : " + ") + Render(change);
        return text.empty() ? std::string("none") : text;
    };
    // Values written unchanged, in the same kinds, give no change.
    EXPECT_EQ(render(journal::ChangesOfUpdate("Pta5", kColumns, kKey, Row(1, 1, 5), Row(1, 1, 5))),
              "none");
    // A whole number written as a real is a change of kind.
    EXPECT_EQ(render(journal::ChangesOfUpdate(
                  "Pta5", kColumns, kKey, Row(1, 1, 5),
                  {StoredValue::Integer(1), StoredValue::Real(1), StoredValue::Integer(5)})),
              "update a:i1>r1");
    // A key that moves is a row deleted and another added.
    EXPECT_EQ(render(journal::ChangesOfUpdate("Pta5", kColumns, kKey, Row(1, 1, 5), Row(2, 1, 5))),
              "delete PartID:i1 a:i1 b:i5 + insert PartID:i2 a:i1 b:i5");
}

// Key columns depend on the table and on the columns it has, and come back spelled as the columns
// are, so Sale's lower-case partid and brandid are kept as given.
TEST(TableKeys, EachTableIsKeyedAsTheShopsApplicationKeysIt) {
    struct Case {
        const char* table;
        QStringList columns;
        QStringList key;
    };
    const Case cases[] = {
        {"Pta5", {"UpRec", "PartID", "Kind", "PartNO"}, {"PartID"}},
        {"Pta12", {"AltFlag", "PartID"}, {"PartID"}},
        {"Alt5", {"AltID", "Kind", "PartNO", "APrice"}, {"AltID"}},
        {"AltG5", {"AltGID", "PartID", "AltID"}, {"PartID", "AltID"}},
        {"FacD5", {"FacDID", "PartID", "FacID"}, {"PartID", "FacID"}},
        {"LastID", {"NameID", "LastID"}, {"NameID"}},
        {"SPG", {"BrandID", "PartID", "EName"}, {"BrandID", "PartID"}},
        {"Sale", {"partid", "brandid", "TName"}, {"partid", "brandid"}},
        // Known by the whole row: the pool, the staging and work lists, anything unknown.
        {"OldID", {"NameID", "OldID"}, {}},
        {"PriceList", {"BrandID", "PartNO"}, {}},
        {"AltGX", {"PartID"}, {}},
        {"Pta5", {"Kind", "PartNO"}, {}},  // no PartID: no key of its own
    };
    for (const Case& c : cases)
        EXPECT_EQ(journal::KeyColumnsOf(c.table, c.columns), c.key) << c.table;
}

// --- a transaction's writes, packed as a run appends them

// A row as a write leaves it, from its values before and after.
class Written : public sql::RowImage {
  public:
    // A row image built from plain vectors: an insert passes no values before and a delete none
    // after.
    Written(std::vector<StoredValue> before, std::vector<StoredValue> after)
        : before_(std::move(before)), after_(std::move(after)) {}
    // Takes the longer side, so an insert with nothing before still counts every column.
    int count() const override { return static_cast<int>(std::max(before_.size(), after_.size())); }
    StoredValue Before(int column) const override { return before_.at(column); }
    StoredValue After(int column) const override { return after_.at(column); }
    // Reads both sides, so it is meaningful only where the write has values both before and after.
    bool Changed(int column) const override { return before_.at(column) != after_.at(column); }

  private:
    std::vector<StoredValue> before_, after_;
};

struct WriteCase {
    const char* name;
    sql::RowWrite write;
    const char* table;
    QStringList columns;
    std::vector<StoredValue> before, after;
    std::vector<std::string> expected;  // key, then the change rendered
};

// The writes of the log's entry read back; the log starts a new entry.
std::vector<RowChange> Decoded(journal::ChangeLogWriter& log) {
    // Clearing after decoding makes the next Add start an entry that stands on its own, which the
    // ChangeLog tests rely on.
    std::vector<RowChange> changes = journal::DecodeChangeLog(log.Tables(), log.Writes());
    log.Clear();
    return changes;
}

// Each case writes one row into a fresh log and decodes it. Moving PartID from 1 to 2 comes back
// as a delete under key 1 and an insert under key 2. In OldID, known by its whole row, a changed
// value moves the whole key the same way, shown as Pta5, 9 and Pta5, 10.
TEST(ChangeLog, EachWriteComesBackAsTheChangeItMade) {
    const std::vector<StoredValue> pool = {StoredValue::Text("Pta5"), StoredValue::Integer(9)};
    const std::vector<StoredValue> pool2 = {StoredValue::Text("Pta5"), StoredValue::Integer(10)};
    const WriteCase cases[] = {
        {"one column of many",
         sql::RowWrite::Update,
         "Pta5",
         kColumns,
         Row(1, 1, 5),
         Row(1, 2, 5),
         {"1 update a:i1>i2"}},
        {"a number become a text",
         sql::RowWrite::Update,
         "Pta5",
         kColumns,
         Row(1, 1, 5),
         {StoredValue::Integer(1), StoredValue::Text("1"), StoredValue::Integer(5)},
         {"1 update a:i1>t'1'"}},
        {"the key itself",
         sql::RowWrite::Update,
         "Pta5",
         kColumns,
         Row(1, 1, 5),
         Row(2, 1, 5),
         {"1 delete PartID:i1 a:i1 b:i5", "2 insert PartID:i2 a:i1 b:i5"}},
        {"a row that is its own key",
         sql::RowWrite::Update,
         "OldID",
         {"NameID", "OldID"},
         pool,
         pool2,
         {"Pta5, 9 delete NameID:t'Pta5' OldID:i9", "Pta5, 10 insert NameID:t'Pta5' OldID:i10"}},
        {"added",
         sql::RowWrite::Insert,
         "Pta5",
         kColumns,
         {},
         Row(7, 0, 3),
         {"7 insert PartID:i7 a:i0 b:i3"}},
        {"deleted",
         sql::RowWrite::Delete,
         "Pta5",
         kColumns,
         Row(7, 0, 3),
         {},
         {"7 delete PartID:i7 a:i0 b:i3"}},
    };
    for (const WriteCase& c : cases) {
        journal::ChangeLogWriter log;
        log.Add(c.write, c.table, c.columns, Written(c.before, c.after));
        std::vector<std::string> read;
        for (const RowChange& change : Decoded(log)) {
            EXPECT_EQ(change.table.toStdString(), c.table) << c.name;
            read.push_back(change.KeyShown().toStdString() + " " + Render(change));
        }
        EXPECT_EQ(read, c.expected) << c.name;
    }
}

TEST(ChangeLog, EveryValueComesBackOfItsKindAndExactly) {
    // Edge values of each kind: the int64_t limits, and 9007199254740993, one more than 2^53 and
    // so beyond a double's exact reach. It also holds reals that are whole numbers and must stay
    // reals, -0.0, an empty text, a text holding a zero byte, bytes with 0 and 0xff, and null.
    const std::vector<StoredValue> row = {
        StoredValue::Integer(0),
        StoredValue::Integer(-1),
        StoredValue::Integer(std::numeric_limits<int64_t>::min()),
        StoredValue::Integer(std::numeric_limits<int64_t>::max()),
        StoredValue::Integer(9007199254740993),
        StoredValue::Real(2825.5),
        StoredValue::Real(-0.0),
        StoredValue::Real(4098),
        StoredValue::Real(-12),
        StoredValue::Real(9007199254740992.0),
        StoredValue::Real(1e300),
        StoredValue::Text("แหวนลูกสูบ"),
        StoredValue::Text(""),
        StoredValue::TextUtf8(QByteArray("a\0b", 3)),
        StoredValue::Bytes(QByteArray("\0\1\xff", 3)),
        StoredValue(),
    };
    QStringList columns;
    for (size_t i = 0; i < row.size(); ++i)
        columns << QString("c%1").arg(i);
    journal::ChangeLogWriter log;
    log.Add(sql::RowWrite::Insert, "Misc", columns, Written({}, row));
    const std::vector<RowChange> read = Decoded(log);
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].columns.size(), row.size());
    for (size_t i = 0; i < row.size(); ++i) {
        EXPECT_TRUE(read[0].columns[i].after == row[i])
            << i << ": " << Shown(read[0].columns[i].after) << " for " << Shown(row[i]);
    }
    // As doubles, -0.0 and 0.0 compare equal, so the sign is checked on its own.
    EXPECT_TRUE(std::signbit(read[0].columns[6].after.real())) << "-0.0 keeps its sign";
}

TEST(ChangeLog, WritesUndoneBeforeTheCommitAreForgottenAndEachEntryNamesItsTables) {
    journal::ChangeLogWriter log;
    log.Add(sql::RowWrite::Update, "Pta5", kColumns, Written(Row(1, 1, 5), Row(1, 2, 5)));
    // The mark and TruncateTo act as a savepoint rolled back, so the Alt5 insert made after the
    // mark is gone from the entry.
    const size_t mark = log.mark();
    log.Add(sql::RowWrite::Insert, "Alt5", {"AltID", "x"}, Written({}, Row(3, 3, 3)));
    log.TruncateTo(mark);
    const std::vector<RowChange> first = Decoded(log);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(Render(first[0]), "update a:i1>i2");
    EXPECT_TRUE(log.empty());
    // The next entry stands on its own: it names the table again.
    log.Add(sql::RowWrite::Update, "Pta5", kColumns, Written(Row(1, 2, 5), Row(1, 2, 6)));
    const std::vector<RowChange> second = Decoded(log);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(Render(second[0]), "update b:i5>i6");
}

TEST(ChangeLog, ADamagedEntryIsRefusedNotMisread) {
    journal::ChangeLogWriter log;
    log.Add(sql::RowWrite::Update, "Pta5", kColumns,
            Written(Row(1, 1, 5), {StoredValue::Integer(1), StoredValue::Text("long text"),
                                   StoredValue::Integer(5)}));
    const QByteArray tables = log.Tables();
    const QByteArray writes = log.Writes();
    // The whole entry decodes to one change, so each failure below comes from the cut alone.
    ASSERT_EQ(journal::DecodeChangeLog(tables, writes).size(), 1u);
    // Writes cut short anywhere, even between two writes, and tables cut short are refused.
    for (qsizetype cut = 0; cut < writes.size(); ++cut)
        EXPECT_THROW(journal::DecodeChangeLog(tables, writes.left(cut)), VelthornError) << cut;
    for (qsizetype cut = 0; cut < tables.size(); ++cut)
        EXPECT_THROW(journal::DecodeChangeLog(tables.left(cut), writes), VelthornError) << cut;
    QByteArray otherFormat = tables;
    // Gives the tables part a first byte that the decoder does not accept.
    otherFormat[0] = 9;
    EXPECT_THROW(journal::DecodeChangeLog(otherFormat, writes), VelthornError);
}

// Appends one write as a transaction's entry of the run.
void AppendWrite(journal::JournalStore& store, int64_t run, sql::RowWrite write,
                 std::vector<StoredValue> before, std::vector<StoredValue> after) {
    // Each call gets a writer of its own, so it appends a separate entry, as a separate commit
    // would.
    journal::ChangeLogWriter log;
    log.Add(write, "Pta5", kColumns, Written(std::move(before), std::move(after)));
    store.Append(run, log.Tables(), log.Writes());
}

std::vector<std::string> Rendered(const std::vector<RowChange>& changes) {
    std::vector<std::string> lines;
    for (const RowChange& change : changes)
        lines.push_back(change.KeyShown().toStdString() + " " + Render(change));
    return lines;
}

TEST(JournalStore, AppendedEntriesFoldIntoTheRunWhenReadButAnUnfinishedRunsLastWaits) {
    Workspace workspace;
    auto store = journal::JournalStore::Open(workspace.Path("j.velthorn-log"), true);
    // BeginRun returns the run's number, which every later call names.
    const int64_t run =
        store->BeginRun(journal::kKindUpdate, 0, "p", "bulk", {}, QDateTime::currentDateTime());
    AppendWrite(*store, run, sql::RowWrite::Update, Row(1, 1, 5), Row(1, 2, 5));
    AppendWrite(*store, run, sql::RowWrite::Insert, {}, Row(2, 1, 1));
    // The run has not finished: its last entry may stand for a commit that never happened.
    EXPECT_EQ(Rendered(store->ChangesOf(run)), std::vector<std::string>{"1 update a:i1>i2"});
    std::optional<journal::UncertainEntry> last = store->UncertainOf(run);
    ASSERT_TRUE(last);
    EXPECT_EQ(Rendered(last->changes), std::vector<std::string>{"2 insert PartID:i2 a:i1 b:i1"});
    // A later entry vouches for it, and is folded onto what was folded before.
    AppendWrite(*store, run, sql::RowWrite::Update, Row(1, 2, 5), Row(1, 3, 6));
    AppendWrite(*store, run, sql::RowWrite::Delete, Row(2, 1, 1), {});
    // There are four entries now, the last still waiting. Row 1 goes a 1 > 2, then 2 > 3 with b 5
    // > 6, folding to a 1 > 3 b 5 > 6, and the insert of row 2 from the second entry is folded
    // beside it.
    EXPECT_EQ(
        Rendered(store->ChangesOf(run)),
        (std::vector<std::string>{"1 update a:i1>i3 b:i5>i6", "2 insert PartID:i2 a:i1 b:i1"}));
    // Settled as having happened, the last is folded too; as not, it is dropped.
    store->Settle(run, *store->UncertainOf(run), true);
    EXPECT_EQ(Rendered(store->ChangesOf(run)),
              std::vector<std::string>{"1 update a:i1>i3 b:i5>i6"});
    AppendWrite(*store, run, sql::RowWrite::Update, Row(1, 3, 6), Row(1, 9, 9));
    store->Settle(run, *store->UncertainOf(run), false);
    EXPECT_FALSE(store->UncertainOf(run));
    EXPECT_EQ(Rendered(store->ChangesOf(run)),
              std::vector<std::string>{"1 update a:i1>i3 b:i5>i6"});
    // A finished run's entries are all folded as they are read.
    const int64_t next =
        store->BeginRun(journal::kKindUpdate, 0, "p", "bulk", {}, QDateTime::currentDateTime());
    AppendWrite(*store, next, sql::RowWrite::Insert, {}, Row(3, 1, 1));
    store->EndRun(next, journal::kFinished, {}, QDateTime::currentDateTime());
    EXPECT_FALSE(store->UncertainOf(next));
    // EndRun with kFinished means no entry is held back, so the single insert is counted at once.
    EXPECT_EQ(store->CountChanges(next), 1);
}

TEST(SettleLastEntry, TheProductTellsWhetherTheCommitHappened) {
    Workspace workspace;
    // ChangesHappened reads the product for the rows the changes name; the product holds (1, 2, 5)
    // and (3, 7, 7). An update whose values after are present happened, one whose values before
    // are present did not, and a row matching neither side says nothing. With nothing telling
    // either way, or no changes at all, the answer is true.
    const QString product = workspace.product();
    Exec(product, "CREATE TABLE Pta5 (PartID INTEGER PRIMARY KEY, a, b)");
    Exec(product, "INSERT INTO Pta5 VALUES (1, 2, 5), (3, 7, 7)");
    sql::Connection connection{"cnData"};
    connection.Open(sql::AccessConnectionString(product, false, "x"));
    const struct {
        const char* name;
        std::vector<RowChange> changes;
        bool happened;
    } cases[] = {
        {"an update whose values after are there", {Update(Row(1, 1, 5), Row(1, 2, 5))}, true},
        {"an update whose values before are there", {Update(Row(1, 2, 5), Row(1, 4, 5))}, false},
        {"a row added that is there", {Insert(Row(3, 7, 7))}, true},
        {"a row added that is not", {Insert(Row(4, 1, 1))}, false},
        {"a row deleted that is gone", {Delete(Row(9, 1, 1))}, true},
        {"a row deleted that is still there", {Delete(Row(3, 7, 7))}, false},
        {"a row changed since tells nothing", {Update(Row(1, 8, 8), Row(1, 9, 9))}, true},
        {"one row that tells is enough",
         {Update(Row(1, 8, 8), Row(1, 9, 9)), Update(Row(3, 6, 6), Row(3, 7, 7))},
         true},
        {"nothing", {}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(journal::ChangesHappened(connection, c.changes), c.happened) << c.name;
    connection.Close();
}

// --- the journal file

TEST(JournalStore, ValuesComeBackOfTheKindTheyWereRead) {
    // Merge adds changes to the run without a change log entry, and ChangesOf reads them back from
    // the store.
    Workspace workspace;
    auto store = journal::JournalStore::Open(workspace.Path("j.velthorn-log"), true);
    const int64_t run =
        store->BeginRun(journal::kKindUpdate, 0, "p", "bulk", {}, QDateTime::currentDateTime());
    // A row's values are packed in one entry, each led by its length: a text that looks like a
    // length, holds the separator or is empty comes back as it was.
    const QStringList columns = {"PartID",  "Whole", "Real",   "Digits", "Thai",
                                 "Nothing", "Bytes", "Colons", "Empty",  "Negative"};
    // Texts that look like numbers or like packed data, 0100 and 3:i4:t, must stay texts of their
    // own value, and 0100 must keep its leading zero.
    const std::vector<StoredValue> row = {StoredValue::Integer(7),
                                          StoredValue::Integer(9007199254740993),
                                          StoredValue::Real(2825.5),
                                          StoredValue::Text("0100"),
                                          StoredValue::Text("แหวนลูกสูบ"),
                                          StoredValue(),
                                          StoredValue::Bytes(QByteArray("\0\1x", 3)),
                                          StoredValue::Text("3:i4:t"),
                                          StoredValue::Text(""),
                                          StoredValue::Integer(-12)};
    store->Merge(run, {journal::ChangeOfInsert("Pta5", columns, {"PartID"}, row)});
    const std::vector<RowChange> read = store->ChangesOf(run);
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].columns.size(), row.size());
    for (size_t i = 0; i < row.size(); ++i) {
        EXPECT_EQ(Shown(read[0].columns[i].after), Shown(row[i])) << columns[i].toStdString();
        EXPECT_TRUE(read[0].columns[i].after == row[i]) << columns[i].toStdString();
    }
    // KeyShown gives the key value alone for a single-column key.
    EXPECT_EQ(read[0].KeyShown(), "7");
}

TEST(JournalStore, ARowsChangesFoldAcrossCommitsAndVanishWhenItEndsAsItBegan) {
    // Two runs are open at once on the same store, and merges into one never reach the other.
    Workspace workspace;
    auto store = journal::JournalStore::Open(workspace.Path("j.velthorn-log"), true);
    const int64_t run =
        store->BeginRun(journal::kKindUpdate, 0, "p", "bulk", {}, QDateTime::currentDateTime());
    const int64_t other =
        store->BeginRun(journal::kKindUpdate, 0, "p", "bulk", {}, QDateTime::currentDateTime());
    store->Merge(run, {Update(Row(1, 1, 5), Row(1, 2, 5))});
    store->Merge(other, {Update(Row(1, 2, 5), Row(1, 4, 5))});
    // Row 1 folds from a 1 b 5 through 2 to 3 with b 6. The other run's change of row 1 from 2 to
    // 4 is kept apart.
    store->Merge(run, {Update(Row(1, 2, 5), Row(1, 3, 6)), Insert(Row(2, 1, 1))});
    ASSERT_EQ(store->ChangesOf(run).size(), 2u);
    EXPECT_EQ(Render(store->ChangesOf(run)[0]), "update a:i1>i3 b:i5>i6");
    EXPECT_EQ(Render(store->ChangesOf(run)[1]), "insert PartID:i2 a:i1 b:i1");
    // Another run's change of the same row is its own.
    EXPECT_EQ(Render(store->ChangesOf(other).at(0)), "update a:i2>i4");
    // Row 1 goes back to 1 and 5 and the inserted row 2 is deleted, so both changes vanish and the
    // run holds none.
    store->Merge(run, {Update(Row(1, 3, 6), Row(1, 1, 5)), Delete(Row(2, 1, 1))});
    EXPECT_EQ(store->CountChanges(run), 0);
}

TEST(JournalStore, RunsAKilledProgramLeftOpenAreStoppedAndAnotherFileIsRefused) {
    // The first store closes with its run never ended, as a killed program leaves it. Opening a
    // JournalRun on the file marks that run stopped, keeps its list record, and begins run 2,
    // whose outcome stays empty while it is open.
    Workspace workspace;
    const QString path = workspace.Path("j.velthorn-log");
    {
        auto store = journal::JournalStore::Open(path, true);
        store->BeginRun(journal::kKindUpdate, 0, "p", "bulk", {"list.db", 10, "ab"},
                        QDateTime::currentDateTime());
    }
    journal::JournalRun next(path, journal::kKindUpdate, 0, "p", "bulk", {});
    const std::vector<journal::RunRecord> runs = next.store().Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].outcome, journal::kStopped);
    EXPECT_EQ(runs[0].list.name, "list.db");
    EXPECT_EQ(runs[1].outcome, "");
    EXPECT_EQ(next.number(), 2);

    // With false, a missing file is refused rather than created, and a product database is refused
    // as no journal.
    EXPECT_THROW(journal::JournalStore::Open(workspace.Path("none.velthorn-log"), false),
                 VelthornError);
    { demo::ProductWriter product(workspace.product(), "V.31"); }
    EXPECT_THROW(journal::JournalStore::Open(workspace.product(), false), VelthornError);
}

TEST(JournalRun, TheListFileIsKnownByItsSizeAndSha256) {
    // ListFileOf gives a file's size and its lower-case hex SHA-256. The fixed digests are those
    // of empty input and of abc, and the large content is checked against Qt's own digest.
    Workspace workspace;
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile file(workspace.Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return workspace.Path(name);
    };
    // Over 3 MiB, so the digest is fed in several reads. The pattern repeats every 251 bytes, so
    // no power-of-two block repeats the one before it.
    QByteArray large(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 131) % 251);
    const struct {
        const char* name;
        QByteArray content;
        const char* sha256;  // null: Qt's own digest of the content
    } cases[] = {
        {"empty", QByteArray(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", QByteArray("abc"),
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"more than one block read", large, nullptr},
    };
    for (const auto& c : cases) {
        const journal::ListFile list = journal::ListFileOf(write(c.name, c.content));
        const QString expected =
            c.sha256 ? QString::fromLatin1(c.sha256)
                     : QString::fromLatin1(
                           QCryptographicHash::hash(c.content, QCryptographicHash::Sha256).toHex());
        EXPECT_EQ(list.sha256, expected) << c.name;
        EXPECT_EQ(list.size, c.content.size()) << c.name;
    }
    // A missing file gives size -1 and an empty digest, not an error.
    const journal::ListFile missing = journal::ListFileOf(workspace.Path("none.db"));
    EXPECT_EQ(missing.size, -1);
    EXPECT_TRUE(missing.sha256.isEmpty());
}

TEST(JournalPlace, BesideTheFileUnderANameNoOtherFileOfItsCanTake) {
    // The journal sits beside the product under its canonical path plus .velthorn-log, a suffix
    // distinct from SQLite's -journal, -wal and -shm companions.
    Workspace workspace;
    { demo::ProductWriter product(workspace.product(), "V.31"); }
    const QString journalFile = journal::JournalOfFile(workspace.product());
    EXPECT_EQ(journalFile, QFileInfo(workspace.product()).canonicalFilePath() + ".velthorn-log");
    for (const char* companion : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(journalFile.endsWith(companion));
    // The backup rotation never takes the journal (nor its own companions) for a backup.
    { journal::JournalRun run(journalFile, journal::kKindUpdate, 0, "p", "bulk", {}); }
    // Writes two more backups than are kept, so the rotation deletes some while the journal sits
    // beside them.
    for (int i = 0; i < sql::kBackupsKept + 2; ++i) {
        sql::WriteBackup(workspace.product(), QDateTime(QDate(2024, 1, 1), QTime(0, 0, i)));
    }
    for (const QString& backup : sql::BackupsOf(workspace.product()))
        EXPECT_FALSE(backup.contains("velthorn-log")) << backup.toStdString();
    EXPECT_TRUE(QFile::exists(journalFile));
#ifndef _WIN32
    // A link names the file it points to: one journal per file. (Windows makes a shortcut, a
    // file of its own, of QFile::link.)
    ASSERT_TRUE(QFile::link(workspace.product(), workspace.Path("link.db")));
    // The link resolves to the product's canonical path, so both names lead to one journal.
    EXPECT_EQ(journal::JournalOfFile(workspace.Path("link.db")), journalFile);
#endif
}

TEST(JournalPlace, OneFilePerServerAndDatabaseUnderASafeName) {
    // SafeFileName lowercases and percent-encodes, in upper-case hex, the backslash, the slash,
    // the colon, the star, the question mark, a leading dot and every non-ASCII byte. In ../etc
    // only the first dot is encoded, so the name neither starts with a dot nor holds a slash.
    const struct {
        const char* text;
        const char* safe;
    } cases[] = {
        {"Sarnovik", "sarnovik"},   {"SHOP\\SQLEXPRESS", "shop%5Csqlexpress"},
        {"../etc", "%2E.%2Fetc"},   {"ร้าน", "%E0%B8%A3%E0%B9%89%E0%B8%B2%E0%B8%99"},
        {"a:b*c?", "a%3Ab%2Ac%3F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(journal::SafeFileName(c.text), c.safe) << c.text;
    Workspace workspace;
    // The journal folder comes from the environment variable, and the file name joins server and
    // database with two dashes. The variable is unset afterwards so later tests do not inherit it.
    qputenv(journal::kJournalDirVariable, workspace.Path("journals").toUtf8());
    EXPECT_EQ(journal::JournalOfServer("SHOP\\SQLEXPRESS", "Sarnovik"),
              workspace.Path("journals") + "/shop%5Csqlexpress--sarnovik.velthorn-log");
    EXPECT_NE(journal::JournalOfServer("shop", "a"), journal::JournalOfServer("shop", "b"));
    qunsetenv(journal::kJournalDirVariable);
}

// --- which columns an UPDATE sets, read from its text

TEST(UpdateTarget, TheTableAndTheColumnsItSetsOrNothingWhenUnsure) {
    // UpdateTargetOf reads the target table and the columns named on the left of each top-level
    // assignment. Brackets, quotes and a schema prefix are dropped, and commas or equals signs
    // inside strings and parentheses are skipped. A row-value assignment, a comment, an unclosed
    // string or parenthesis, a statement that is no UPDATE, or one without SET gives nothing
    // rather than a guess.
    const struct {
        const char* sql;
        const char* expected;  // "table: a, b" or "none"
    } cases[] = {
        {"UPDATE Pta5 SET Price = 1, Sale = 2 WHERE PartID = 7", "Pta5: Price, Sale"},
        {"update [Pta5] set [Price]=?,\"Sale\"=? where PartID=?", "Pta5: Price, Sale"},
        {"UPDATE main.Pta5 SET EName = 'a, b = (c' WHERE PartID = 1", "Pta5: EName"},
        {"UPDATE Pta5 SET Price = (SELECT max(p, q) FROM vt_win WHERE k = 1), Sale = 3",
         "Pta5: Price, Sale"},
        {"UPDATE Pta5 SET Price = w.Price FROM vt_win AS w WHERE w.PartID = Pta5.PartID",
         "Pta5: Price"},
        {"UPDATE OR REPLACE SPG SET PartNO = 'x'", "SPG: PartNO"},
        {"UPDATE SPG SET EName = CASE WHEN w.o IS NULL THEN SPG.EName ELSE w.v END, Price = "
         "w.p FROM vt_win w WHERE w.PartID = SPG.PartID AND SPG.PartID IN (SELECT PartID FROM x)",
         "SPG: EName, Price"},
        {"UPDATE Pta5 SET (Price, Sale) = (1, 2)", "none"},
        {"UPDATE Pta5 SET Price = 1 -- don't, Sale = 2", "none"},
        {"UPDATE Pta5 SET Price = 'open", "none"},
        {"UPDATE Pta5 SET Price = (1", "none"},
        {"INSERT INTO Pta5 VALUES (1)", "none"},
        {"UPDATE Pta5 WHERE PartID = 1", "none"},
    };
    for (const auto& c : cases) {
        const std::optional<sql::UpdateTarget> target = sql::UpdateTargetOf(c.sql);
        const std::string read =
            target ? (target->table + ": " + target->columns.join(", ")).toStdString() : "none";
        EXPECT_EQ(read, c.expected) << c.sql;
    }
}

// --- what a connection changes, as its capture shows it to the journal

class Capture : public ::testing::Test {
  protected:
    // Skipped where the build's SQLite shows no row changes. Otherwise the product gets a table of
    // two rows, a run is opened on a fresh journal, and the connection hands its row changes to
    // that run's capture.
    void SetUp() override {
        if (!sql::ChangeCapture::Available()) GTEST_SKIP() << "this build sees no row changes";
        Exec(workspace.product(),
             "CREATE TABLE Pta5 (PartID INTEGER PRIMARY KEY, PartNO TEXT, Price CURRENCY, Note)");
        Exec(workspace.product(),
             "INSERT INTO Pta5 VALUES (1, 'A', 100, NULL), (2, 'B', 200, 'x')");
        run = std::make_unique<journal::JournalRun>(workspace.Path("j.velthorn-log"),
                                                    journal::kKindUpdate, 0, "p", "bulk",
                                                    journal::ListFile{});
        connection.Open(sql::AccessConnectionString(workspace.product(), false, "x"));
        connection.SetChangeCapture(run->capture());
    }
    // What the run journalled, once it finished.
    std::vector<std::string> Journalled() {
        // Ending the run as finished first leaves no entry waiting, so every committed change is
        // read. It can be called only once per test.
        run->End(journal::kFinished, {});
        std::vector<std::string> lines;
        for (const RowChange& change : run->store().ChangesOf(run->number()))
            lines.push_back(change.table.toStdString() + " " + change.KeyShown().toStdString() +
                            " " + Render(change));
        return lines;
    }
    Workspace workspace;
    std::unique_ptr<journal::JournalRun> run;
    sql::Connection connection{"cnData"};
};

TEST_F(Capture, OnlyWhatWasCommittedIsJournalledOnce) {
    connection.BeginTrans();
    connection.Execute("UPDATE Pta5 SET Price = 1 WHERE PartID = 1");
    connection.RollbackTrans();  // a row undone: never happened
    connection.BeginTrans();
    connection.Execute("UPDATE Pta5 SET Price = 120.5 WHERE PartID = 1");
    connection.CommitTrans();
    connection.CommitBatch();
    // The same row again, in another commit, and once more as it was: one change.
    connection.Execute("UPDATE Pta5 SET Price = 130 WHERE PartID = 1");
    connection.Execute("UPDATE Pta5 SET Note = 'x' WHERE PartID = 2");
    connection.CommitBatch();
    // A statement that fails half-way is undone by SQLite, its first row with it.
    EXPECT_THROW(connection.Execute("INSERT INTO Pta5 VALUES (3, 'C', 1, NULL), (1, 'A', 1, NULL)"),
                 VelthornError);
    connection.Execute("INSERT INTO Pta5 VALUES (4, 'D', 400, NULL)");
    connection.Execute("DELETE FROM Pta5 WHERE PartID = 2");
    connection.Close();
    // Price went from 100 to 120.5 and then 130 in two commits, and is journalled once as 100 >
    // 130. The rolled-back 1 and the failed insert's row 3 never appear, and Note = 'x' on row 2,
    // already 'x', is no change.
    EXPECT_EQ(Journalled(), std::vector<std::string>({
                                "Pta5 1 update Price:i100>i130",
                                "Pta5 4 insert PartID:i4 PartNO:t'D' Price:i400 Note:null",
                                "Pta5 2 delete PartID:i2 PartNO:t'B' Price:i200 Note:t'x'",
                            }));
}

TEST_F(Capture, WorkTablesTheTemporarySchemaAndOtherDatabasesAreNotJournalled) {
    // A temporary table, a table named vt_calls and a row in an attached database all change
    // nothing journalled; only the main database's Pta5 row counts.
    const QString other = workspace.Path("other.db");
    Exec(other, "CREATE TABLE Pta5 (PartID INTEGER PRIMARY KEY, Price CURRENCY)");
    connection.Execute("CREATE TEMP TABLE Scratch (PartID INTEGER)");
    connection.Execute("INSERT INTO Scratch VALUES (1)");
    connection.Execute("CREATE TABLE vt_calls (ord INTEGER)");
    connection.Execute("INSERT INTO vt_calls VALUES (1)");
    connection.Execute("ATTACH DATABASE '" + other + "' AS other");
    connection.Execute("INSERT INTO other.Pta5 VALUES (1, 5)");
    connection.Execute("UPDATE Pta5 SET PartNO = 'A2' WHERE PartID = 1");
    connection.Close();
    EXPECT_EQ(Journalled(), std::vector<std::string>({"Pta5 1 update PartNO:t'A'>t'A2'"}));
}

TEST_F(Capture, AColumnATriggerChangesIsJournalledThoughTheStatementDoesNotSetIt) {
    // The statement sets Price; the trigger's own update sets Note on the same row.
    Exec(workspace.product(),
         "CREATE TRIGGER NoteOnPrice AFTER UPDATE OF Price ON Pta5 BEGIN UPDATE Pta5 SET Note = "
         "'priced' WHERE PartID = NEW.PartID; END");
    // Reopened after the trigger was made through another connection, before the statement that
    // fires it.
    connection.Close();
    connection.Open(sql::AccessConnectionString(workspace.product(), false, "x"));
    connection.Execute("UPDATE Pta5 SET Price = 110 WHERE PartID = 1");
    // A key changed by the statement: the old row deleted, the new one added.
    connection.Execute("UPDATE Pta5 SET PartID = 9 WHERE PartID = 2");
    connection.Close();
    EXPECT_EQ(Journalled(), std::vector<std::string>({
                                "Pta5 1 update Price:i100>i110 Note:null>t'priced'",
                                "Pta5 2 delete PartID:i2 PartNO:t'B' Price:i200 Note:t'x'",
                                "Pta5 9 insert PartID:i9 PartNO:t'B' Price:i200 Note:t'x'",
                            }));
}

TEST_F(Capture, AKilledRunsLastEntryCountsOnlyWhereTheProductShowsItsCommit) {
    connection.Execute("UPDATE Pta5 SET Price = 130 WHERE PartID = 1");
    connection.CommitBatch();
    connection.Execute("UPDATE Pta5 SET Price = 140 WHERE PartID = 1");
    connection.CommitBatch();
    // Killed after the journal took a third commit's writes, before the product committed them.
    journal::ChangeLogWriter log;
    const QStringList columns = {"PartID", "PartNO", "Price", "Note"};
    const auto row = [](int64_t price) {
        return std::vector<StoredValue>{StoredValue::Integer(1), StoredValue::Text("A"),
                                        StoredValue::Integer(price), StoredValue()};
    };
    // A third entry, written as the capture would write it, takes Price from 140 to 150 and is
    // appended without the product being changed.
    log.Add(sql::RowWrite::Update, "Pta5", columns, Written(row(140), row(150)));
    run->store().Append(run->number(), log.Tables(), log.Writes());
    const std::vector<RowChange> held = run->store().ChangesOf(run->number());
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(Render(held[0]), "update Price:i100>i140") << "the third entry waits";
    ASSERT_TRUE(run->store().UncertainOf(run->number()));
    // The product holds the third entry's values before: it never happened, and is dropped.
    journal::SettleLastEntry(run->store(), run->number(), connection);
    const std::vector<RowChange> settled = run->store().ChangesOf(run->number());
    ASSERT_EQ(settled.size(), 1u);
    // The product still holds 140, the values before, so the entry is dropped and the two
    // committed writes stay folded as 100 > 140.
    EXPECT_EQ(Render(settled[0]), "update Price:i100>i140");
    EXPECT_FALSE(run->store().UncertainOf(run->number()));
    connection.Close();
}

TEST_F(Capture, ReopenedConnectionsGoOnIntoTheSameRunAndAForgottenCaptureSeesNothing) {
    connection.Execute("UPDATE Pta5 SET Price = 150 WHERE PartID = 1");
    connection.Close();
    connection.Open(sql::AccessConnectionString(workspace.product(), false, "x"));
    connection.Execute("UPDATE Pta5 SET Price = 160 WHERE PartID = 1");
    connection.CommitBatch();
    // After Forget the capture takes nothing more, so the update of row 2 that follows is missing
    // from the journal.
    run->capture()->Forget();
    connection.Execute("UPDATE Pta5 SET Price = 170 WHERE PartID = 2");
    connection.Close();
    // Writes from before and after the reopening fold into one change: 100 > 150 > 160.
    EXPECT_EQ(Journalled(), std::vector<std::string>({"Pta5 1 update Price:i100>i160"}));
    EXPECT_TRUE(run->rowsSeen());
}

// --- what a connection no hook shows changed, found by comparing its tables before and after

class TableImagesTest : public ::testing::Test {
  protected:
    // Every table is dropped and made anew, so SetUp can run again before each case. Sale holds
    // the key (1, 5) twice and Price holds it once, to test how a table whose key repeats is
    // compared.
    void SetUp() override {
        for (const char* sql : {
                 "DROP TABLE IF EXISTS Pta5",
                 "DROP TABLE IF EXISTS OldID",
                 "DROP TABLE IF EXISTS Sale",
                 "DROP TABLE IF EXISTS Brand",
                 "DROP TABLE IF EXISTS Price",
                 "CREATE TABLE Pta5 (PartID INTEGER PRIMARY KEY, PartNO TEXT, Price, Note)",
                 "INSERT INTO Pta5 VALUES (1, 'A', 100, NULL), (2, 'B', 200, 'x')",
                 // The pool of released identifiers: rows alike are counted.
                 "CREATE TABLE OldID (NameID TEXT, OldID INTEGER)",
                 "INSERT INTO OldID VALUES ('Pta5', 7), ('Pta5', 7), ('Pta5', 9)",
                 // A table whose key holds twice: its rows are counted alike too.
                 "CREATE TABLE Sale (PartID INTEGER, BrandID INTEGER, Sale)",
                 "INSERT INTO Sale VALUES (1, 5, 10), (1, 5, 11)",
                 "CREATE TABLE Brand (BrandID INTEGER, Name TEXT)",
                 "CREATE TABLE Price (PartID INTEGER, BrandID INTEGER, Price)",
                 "INSERT INTO Price VALUES (1, 5, 100)",
             }) {
            Exec(workspace.product(), sql);
        }
    }
    // What `statement` changed, as found through an image read before it: straight from the
    // image, and from the image as the journal keeps it.
    std::pair<std::vector<std::string>, std::vector<std::string>> Found(const QString& statement) {
        // Reads an image of the named tables and checks that its encoded form decodes to as many
        // rows. It then runs the statement, commits, and renders the changes found by both the
        // image and its decoded copy, sorted so their order does not matter.
        sql::Connection connection{"cnData"};
        connection.Open(sql::AccessConnectionString(workspace.product(), false, "x"));
        // Brand is not asked for, and the database has no FacD5: neither is read.
        journal::TableImages image =
            journal::TableImages::Read(connection, {"Pta5", "OldID", "Sale", "Price", "FacD5"});
        journal::TableImages kept = journal::TableImages::Decoded(image.Encoded());
        EXPECT_EQ(kept.rows(), image.rows());
        if (!statement.isEmpty()) connection.Execute(statement);
        connection.CommitBatch();
        const auto render = [](const std::vector<RowChange>& changes) {
            std::vector<std::string> lines;
            for (const RowChange& change : changes)
                lines.push_back(change.table.toStdString() + " " + Render(change));
            std::sort(lines.begin(), lines.end());
            return lines;
        };
        auto found = std::make_pair(render(image.ChangesSince(connection)),
                                    render(kept.ChangesSince(connection)));
        connection.Close();
        return found;
    }
    Workspace workspace;
};

TEST_F(TableImagesTest, EachRowChangeIsFoundByItsKeyOrCountedAlike) {
    const struct {
        const char* statement;
        std::vector<std::string> expected;
    } cases[] = {
        {"", {}},
        {"UPDATE Pta5 SET Price = 130 WHERE PartID = 1", {"Pta5 update Price:i100>i130"}},
        // Written as it was: no change. A whole number made a real is one.
        {"UPDATE Pta5 SET Price = 100 WHERE PartID = 1", {}},
        {"UPDATE Pta5 SET Price = 100.0 WHERE PartID = 1", {"Pta5 update Price:i100>r100"}},
        {"UPDATE Pta5 SET Note = 'y', PartNO = 'BB' WHERE PartID = 2",
         {"Pta5 update PartNO:t'B'>t'BB' Note:t'x'>t'y'"}},
        {"INSERT INTO Pta5 VALUES (4, 'D', 400, NULL)",
         {"Pta5 insert PartID:i4 PartNO:t'D' Price:i400 Note:null"}},
        {"DELETE FROM Pta5 WHERE PartID = 2",
         {"Pta5 delete PartID:i2 PartNO:t'B' Price:i200 Note:t'x'"}},
        {"DELETE FROM OldID WHERE OldID = 7", {"OldID delete x2 NameID:t'Pta5' OldID:i7"}},
        {"INSERT INTO OldID VALUES ('Pta5', 9)", {"OldID insert NameID:t'Pta5' OldID:i9"}},
        {"UPDATE Sale SET Sale = 12 WHERE Sale = 11",
         {"Sale delete PartID:i1 BrandID:i5 Sale:i11",
          "Sale insert PartID:i1 BrandID:i5 Sale:i12"}},
        {"INSERT INTO Brand VALUES (5, 'DAIHATSU')", {}},
        {"UPDATE Price SET Price = 110", {"Price update Price:i100>i110"}},
        // A key the run left twice: that table's rows are counted alike, before and after.
        {"INSERT INTO Price VALUES (1, 5, 120)", {"Price insert PartID:i1 BrandID:i5 Price:i120"}},
    };
    // Sale's key repeats, so its rows are counted alike and an update becomes the old row deleted
    // and the new one added. Removing both OldID rows of 7 is one delete x2, and Brand, not in the
    // image, shows no change even when written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        SetUp();  // each case on the tables as they began
        const auto [direct, kept] = Found(QString::fromUtf8(c.statement));
        EXPECT_EQ(direct, c.expected);
        EXPECT_EQ(kept, c.expected);
    }
}

TEST_F(TableImagesTest, ADamagedImageIsRefusedNotMisread) {
    sql::Connection connection{"cnData"};
    connection.Open(sql::AccessConnectionString(workspace.product(), false, "x"));
    const QByteArray image =
        journal::TableImages::Read(connection, {"Pta5", "OldID", "Sale"}).Encoded();
    connection.Close();
    // Cuts at nothing, three bytes, half, and all but the last byte, and later one byte too many,
    // must all throw rather than give a partial image.
    for (const qsizetype cut : {qsizetype{0}, qsizetype{3}, image.size() / 2, image.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_THROW(journal::TableImages::Decoded(image.left(cut)), VelthornError);
    }
    EXPECT_THROW(journal::TableImages::Decoded(image + "x"), VelthornError);
}

// A run whose capture reads tables, killed before it compared them, is compared when the journal
// is next read for undo: its image is the tables before the run.
TEST_F(TableImagesTest, AKilledRunsChangesAreFoundWhenItsJournalIsNextRead) {
    const QString journalPath = workspace.Path("j.velthorn-log");
    int64_t number = 0;
    {
        auto store = journal::JournalStore::Open(journalPath, true);
        number =
            store->BeginRun(journal::kKindUpdate, 0, "p", "bulk", {}, QDateTime::currentDateTime());
        // A recorder given tables to read takes an image before the first write. The scope ends
        // without comparing or ending the run.
        journal::Recorder recorder(*store, number, {"Pta5", "OldID"});
        EXPECT_TRUE(recorder.ReadsTables());
        sql::Connection connection{"cnData"};
        connection.Open(sql::AccessConnectionString(workspace.product(), false, "x"));
        // Shown to the recorder as a connection without hooks is.
        recorder.BeforeFirstWrite(connection);
        connection.Execute("UPDATE Pta5 SET Price = 150 WHERE PartID = 1");
        connection.Execute("DELETE FROM OldID WHERE OldID = 9");
        connection.Close();
        // Killed here: neither compared nor ended.
    }
    auto store = journal::JournalStore::Open(journalPath, false);
    // Reopened, the store still holds that image.
    EXPECT_TRUE(store->ImageOf(number));
    store->StopUnendedRuns();
    sql::Connection connection{"cnData"};
    connection.Open(sql::AccessConnectionString(workspace.product(), false, "x"));
    // Compares the held image with the tables as they are now and records what differs.
    journal::SettleLastEntry(*store, number, connection);
    connection.Close();
    std::vector<std::string> lines;
    for (const RowChange& change : store->ChangesOf(number))
        lines.push_back(change.table.toStdString() + " " + Render(change));
    std::sort(lines.begin(), lines.end());
    // Both writes are found: Price 100 > 150, and the single OldID row of 9 as one delete without
    // copies.
    EXPECT_EQ(lines, std::vector<std::string>(
                         {"OldID delete NameID:t'Pta5' OldID:i9", "Pta5 update Price:i100>i150"}));
    EXPECT_FALSE(store->ImageOf(number)) << "the image goes once compared";
}

}  // namespace
