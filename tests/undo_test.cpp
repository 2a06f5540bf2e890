// A run taken back with --undo, and what the journal shows of it: every version and both engines
// come back to the database before the run (the rows it added too when asked), a row changed
// since the run is kept and listed, and the changes workbook and a part's history read what the
// runs did.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <set>

#include "schema/TableNames.h"
#include "schema/Versions.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

// Drives the velthorn program as a subprocess and checks what --undo does to a product database,
// using the journal kept beside it under this suffix. Each test builds its own DemoWorkspace,
// makes one or more runs, then undoes one and compares table dumps, file hashes, prices or the
// program's printed output with what was there before. The parameterised suite repeats the round
// trip for every supported schema version in both engines. The UndoAfterChanges fixture covers
// rows edited after a run, a second run, refusals and preview, a part's history and the changes
// workbook.
const QString kJournalSuffix = ".velthorn-log";

// A product file and its journal copied under another name.
void CopyWithJournal(const QString& from, const QString& to) {
    // Both files are copied because undo reads what to put back from the journal beside the
    // product; a product copied alone is refused with "no journal", as a later test shows.
    ASSERT_TRUE(QFile::copy(from, to));
    ASSERT_TRUE(QFile::copy(from + kJournalSuffix, to + kJournalSuffix));
}

// The command line is --undo, then extra (or "last" when extra is empty), then --data and the
// product. For example, Undo(p, {"1", "--remove-added"}) runs "--undo 1 --remove-added --data p".
// A non-empty extra must name the run itself, since "last" is added only when extra is empty.
Outcome Undo(const QString& product, const QStringList& extra = {}) {
    return RunVelthorn(QStringList{"--undo"} + (extra.isEmpty() ? QStringList{"last"} : extra) +
                       QStringList{"--data", product});
}

// One parameter case: the schema version text handed to DemoWorkspace, and whether the run is
// given --row-by-row (named "_rows" in test names, "_bulk" otherwise).
struct EngineAndVersion {
    QString version;
    bool rowByRow;
};

// A run whose rows were not seen (its tables could not be read) cannot be put back, and undo
// says why without touching the product.
TEST(UndoWhereNoRowIsSeen, IsRefusedNamingWhy) {
    DemoWorkspace demo("P.64 (Bar)", 200, 70);
    ASSERT_EQ(RunVelthorn(demo.Paths()).exitCode, 0);
    // The journal is edited directly so that every run in it is marked unseen, with a reason that
    // the refusal message must repeat in parentheses.
    Exec(demo.workspace.product() + kJournalSuffix,
         "UPDATE runs SET rows_seen = 0, unseen_why = 'its tables could not be read'");
    // The hash is taken after the run and before the undo, so an equal hash afterwards shows the
    // refused undo wrote nothing to the product.
    const QString ran = Sha256Of(demo.workspace.product());
    const Outcome refused = Undo(demo.workspace.product());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(
        "cannot be put back: its rows were not journalled (its tables could not be read)"))
        << refused.err.toStdString();
    EXPECT_EQ(Sha256Of(demo.workspace.product()), ran);
}

class UndoEveryVersion : public ::testing::TestWithParam<EngineAndVersion> {};

TEST_P(UndoEveryVersion, GivesTheDatabaseBeforeTheRunOrKeepsOnlyTheAddedRows) {
    DemoWorkspace demo(GetParam().version, 200, 70);
    const QString product = demo.workspace.product();
    // This dump, taken before the run, is the target for the undo with --remove-added, and the set
    // of rows that the undo without it must all bring back.
    const auto before = TypedDump(product);
    QStringList run = demo.Paths() << "--reorganise";
    if (GetParam().rowByRow) run << "--row-by-row";
    const Outcome ran = RunVelthorn(run);
    ASSERT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    const auto after = TypedDump(product);
    // A run that changed nothing would let every later comparison pass trivially.
    ASSERT_NE(after, before);
    const QString kept = demo.workspace.Path("kept.db");
    // The copy holds the same post-run state, so the second undo (without --remove-added) starts
    // where the first one did.
    CopyWithJournal(product, kept);

    // With the added rows: every table as before the run, identifiers, counter and pool too.
    const Outcome removed = Undo(product, {"last", "--remove-added"});
    ASSERT_EQ(removed.exitCode, 0) << removed.err.toStdString();
    const auto undone = TypedDump(product);
    EXPECT_TRUE(undone == before) << DifferingTables(before, undone).toStdString();
    // Where no hook shows a run's changes its journal compares the tables a run writes: every
    // table a run changed is one of them.
    const QStringList written = schema::TablesARunWrites(5);
    for (const QString& table :
         Rows(product + kJournalSuffix, "SELECT DISTINCT tbl FROM changes")) {
        EXPECT_TRUE(written.contains(table)) << table.toStdString();
    }

    // Without: every row of before is back, and what else is there is what the run added (the
    // counter stays where the parts it added need it).
    const Outcome left = Undo(kept);
    ASSERT_EQ(left.exitCode, 0) << left.err.toStdString();
    // The text is the program's own wording, matched exactly, including its double spaces.
    EXPECT_TRUE(left.out.contains(QStringLiteral("เพิ่มเข้ามา  คงไว้"))) << left.out.toStdString();
    const auto keptDump = TypedDump(kept);
    for (const auto& [table, rows] : before) {
        SCOPED_TRACE(table.toStdString());
        // at() throws if a table from before is missing in the undone dump, so a dropped table
        // fails the test.
        const QStringList& now = keptDump.at(table);
        const std::set<QString> beforeRows(rows.begin(), rows.end());
        const std::set<QString> afterRows(after.at(table).begin(), after.at(table).end());
        // The counter row from before is expected to be gone, because it stays where the added
        // parts need it, so LastID is left out of both checks.
        if (table == "LastID") continue;
        for (const QString& row : rows)
            EXPECT_TRUE(now.contains(row)) << "missing: " << row.toStdString();
        // Any row that was not there before must be one the run produced; a row in neither dump
        // would be something the undo made up.
        for (const QString& row : now) {
            if (beforeRows.count(row)) continue;
            EXPECT_TRUE(afterRows.count(row)) << "neither before nor added: " << row.toStdString();
        }
    }
    // Pta5 still differs from before, which shows the added parts really were kept.
    EXPECT_NE(keptDump.at("Pta5"), before.at("Pta5"));
}

// Each supported version gives two cases, bulk first and then row by row.
std::vector<EngineAndVersion> Cases() {
    std::vector<EngineAndVersion> cases;
    for (const schema::VersionInfo& version : schema::SupportedVersions()) {
        cases.push_back({version.text, false});
        cases.push_back({version.text, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(
    AllVersions, UndoEveryVersion, ::testing::ValuesIn(Cases()),
    [](const ::testing::TestParamInfo<EngineAndVersion>& info) {
        QString name = info.param.version;
        // gtest accepts only letters, digits and underscores in a parameter name. For example,
        // "P.64 (Bar)" becomes "P_64__Bar_", and the test is then named "P_64__Bar__bulk" or
        // "P_64__Bar__rows".
        name.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
        return (name + (info.param.rowByRow ? "_rows" : "_bulk")).toStdString();
    });

// The parts whose price the run changed: PartID|PartNO|price before|price after.
QStringList PricesChanged(const QString& beforeFile, const QString& afterFile) {
    // quote() gives SQL literal text, so prices are compared as text. A price stored with another
    // type or form counts as changed even if it is numerically equal.
    const QString select = "SELECT PartID || '|' || PartNO || '|' || quote(Price) FROM Pta5";
    std::map<QString, QString> before;
    // The key is "PartID|PartNO" (sections 0–1) and the value is the rest. Parts that exist only
    // in the after file find no key and are skipped, so added parts never appear.
    for (const QString& row : Rows(beforeFile, select))
        before[row.section('|', 0, 1)] = row.section('|', 2);
    QStringList changed;
    for (const QString& row : Rows(afterFile, select)) {
        const auto was = before.find(row.section('|', 0, 1));
        if (was != before.end() && was->second != row.section('|', 2))
            changed << row.section('|', 0, 1) + "|" + was->second + "|" + row.section('|', 2);
    }
    return changed;
}

class UndoAfterChanges : public ::testing::Test {
  protected:
    // Every test in this fixture starts from the same demo product and price list.
    UndoAfterChanges() : demo("P.64 (Bar)", 200, 70) {}
    QString product() const { return demo.workspace.product(); }
    // Returns the quote()d literal, so the expected values are strings such as "1.5" or a section
    // copied from PricesChanged.
    QString Price(const QString& partId) {
        return Value(product(), "SELECT quote(Price) FROM Pta5 WHERE PartID = " + partId)
            .toString();
    }
    DemoWorkspace demo;
};

TEST_F(UndoAfterChanges, APriceChangedByHandIsKeptAndListedTheRestPutBack) {
    const QString start = demo.workspace.Path("start.db");
    ASSERT_TRUE(QFile::copy(product(), start));
    ASSERT_EQ(RunVelthorn(demo.Paths()).exitCode, 0);
    const QStringList changed = PricesChanged(start, product());
    // At least two changed parts: one is edited by hand, and the rest must still be put back.
    ASSERT_GE(changed.size(), 2);
    const QString byHand = changed[0].section('|', 0, 0);
    // 1.5 is a price that differs from what the run left, so undo must see the row as changed
    // since the run.
    Exec(product(), "UPDATE Pta5 SET Price = 1.5 WHERE PartID = " + byHand);

    const Outcome undo = Undo(product(), {"1", "--remove-added"});
    ASSERT_EQ(undo.exitCode, 0) << undo.err.toStdString();
    EXPECT_EQ(Price(byHand), "1.5");
    // Listed: its table and key, what the run left and what is there now.
    const QRegularExpression line("Pta5\\s+" + byHand + "\\s+\\S.*Price\\s+\\S+\\s+1\\.5");
    EXPECT_TRUE(line.match(undo.out).hasMatch()) << undo.out.toStdString();
    // The count of rows left alone must be 1, checked in the program's own wording.
    EXPECT_TRUE(undo.out.contains(QStringLiteral("ปล่อยไว้ตามเดิม  1  แถว")))
        << undo.out.toStdString();
    for (const QString& other : changed.mid(1))
        EXPECT_EQ(Price(other.section('|', 0, 0)), other.section('|', 2, 2)) << other.toStdString();
}

TEST_F(UndoAfterChanges, TwoRunsUndoTheFirstKeepsAndListsWhatTheSecondChanged) {
    const QString start = demo.workspace.Path("start.db");
    ASSERT_TRUE(QFile::copy(product(), start));
    ASSERT_EQ(RunVelthorn(demo.Paths()).exitCode, 0);
    const QStringList changed = PricesChanged(start, product());
    // At least three changed parts, so that some are touched only by the first run.
    ASSERT_GE(changed.size(), 3);
    // The second list moves the first part's price again.
    const QString partNO = changed[0].section('|', 1, 1);
    // 7777 in the price list makes the second run move this part's price again, which should give
    // at least one part changed by both runs.
    Exec(demo.workspace.priceList(),
         "UPDATE PriceList_1 SET Price = 7777 WHERE PartNO = '" + partNO + "'");
    const QString again = demo.workspace.Path("again.db");
    // A snapshot between the runs, so the second run's own changes can be read apart from the
    // first's.
    ASSERT_TRUE(QFile::copy(product(), again));
    ASSERT_EQ(RunVelthorn(demo.Paths()).exitCode, 0);
    const QStringList second = PricesChanged(again, product());
    ASSERT_FALSE(second.isEmpty());

    // Only run 1 is undone, while run 2's changes are still in place.
    const Outcome undo = Undo(product(), {"1"});
    ASSERT_EQ(undo.exitCode, 0) << undo.err.toStdString();
    const auto firstChanged = [&changed](const QString& id) {
        return std::any_of(changed.begin(), changed.end(),
                           [&id](const QString& c) { return c.section('|', 0, 0) == id; });
    };
    int both = 0;
    for (const QString& row : second) {
        const QString id = row.section('|', 0, 0);
        // Section 3 is the price the second run set; undoing run 1 must not overwrite it.
        EXPECT_EQ(Price(id), row.section('|', 3, 3)) << row.toStdString();
        if (!firstChanged(id)) continue;
        ++both;
        // A part changed by both runs must be listed by table and id as kept.
        EXPECT_TRUE(QRegularExpression("Pta5\\s+" + id + "\\s").match(undo.out).hasMatch())
            << id.toStdString() << "\n"
            << undo.out.toStdString();
    }
    EXPECT_GE(both, 1);
    // The others the first run changed are back.
    for (const QString& row : changed) {
        const QString id = row.section('|', 0, 0);
        // Parts that the second run also moved were checked above; all the others must be back at
        // their price from before run 1.
        if (std::any_of(second.begin(), second.end(),
                        [&id](const QString& s) { return s.section('|', 0, 0) == id; }))
            continue;
        EXPECT_EQ(Price(id), row.section('|', 2, 2)) << row.toStdString();
    }
}

TEST_F(UndoAfterChanges, IsRefusedWhereItCannotBeTrueAndItsPreviewChangesNothing) {
    // Nothing has run yet, so there is no journal beside the product.
    const Outcome noJournal = Undo(product());
    EXPECT_EQ(noJournal.exitCode, 1);
    EXPECT_TRUE(noJournal.err.contains("no journal")) << noJournal.err.toStdString();
    ASSERT_EQ(RunVelthorn(demo.Paths()).exitCode, 0);
    const QString ran = Sha256Of(product());
    const QString journal = Sha256Of(product() + kJournalSuffix);

    const Outcome preview = Undo(product(), {"last", "--preview", "--remove-added"});
    ASSERT_EQ(preview.exitCode, 0) << preview.err.toStdString();
    EXPECT_TRUE(preview.out.contains(QStringLiteral("ทดลองดูผลเท่านั้น")));
    EXPECT_EQ(Sha256Of(product()), ran);
    // The journal still holds only run 1, so the preview recorded no undo run of its own.
    EXPECT_EQ(Rows(product() + kJournalSuffix, "SELECT run FROM runs"), QStringList{"1"});

    // The undo itself is journalled as run 2, which the first refusal below names.
    ASSERT_EQ(Undo(product(), {"1"}).exitCode, 0);
    // Each case gives the undo arguments, the exit code expected, and a phrase the error text must
    // contain: undoing run 1 twice, and a run the journal does not hold.
    const struct {
        QStringList arguments;
        int exitCode;
        const char* says;
    } refused[] = {
        {{"1"}, 1, "put back by run 2 already"},
        {{"9"}, 1, "holds no run 9"},
    };
    for (const auto& c : refused) {
        const Outcome outcome = Undo(product(), c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.says;
        EXPECT_TRUE(outcome.err.contains(c.says)) << outcome.err.toStdString();
    }
}

TEST_F(UndoAfterChanges, APartsHistoryListsItsPriceAfterEachRun) {
    // The ORDER BY and LIMIT make the choice the same part every time: the first one with an empty
    // kind and a dash in its number.
    const QString partNO =
        Value(demo.workspace.priceList(),
              "SELECT PartNO FROM PriceList_1 WHERE Kind = '' AND PartNO LIKE '%-%' "
              "ORDER BY PartNO "
              "LIMIT 1")
            .toString();
    ASSERT_FALSE(partNO.isEmpty());
    // Three runs, numbered 1, 2 and 3 in the journal, each setting this part to its own price.
    for (const char* price : {"111.25", "222.5", "333"}) {
        Exec(demo.workspace.priceList(),
             QString("UPDATE PriceList_1 SET Price = %1 WHERE PartNO = '%2'").arg(price, partNO));
        ASSERT_EQ(RunVelthorn(demo.Paths()).exitCode, 0);
    }
    const Outcome history = RunVelthorn({"--history", "--data", product(), partNO});
    ASSERT_EQ(history.exitCode, 0) << history.err.toStdString();
    // The part's own table, after the table of the runs.
    const QString out = history.out.mid(history.out.indexOf(QStringLiteral("ราคาของ")));
    // One line per run: the run number at the start of the line, a date, and later one of the
    // three prices with whitespace on both sides.
    const QRegularExpression runs(
        "(?m)^\\s*([123])\\s+\\d{4}-\\d\\d-\\d\\d .*\\s(111\\.25|222\\.5|333)\\s");
    QStringList seen;
    for (auto match = runs.globalMatch(out); match.hasNext();) {
        const auto m = match.next();
        seen << m.captured(1) + "=" + m.captured(2);
    }
    // The order of the matches gives the run order, so each run must pair with the price it set.
    EXPECT_EQ(seen, QStringList({"1=111.25", "2=222.5", "3=333"})) << out.toStdString();
    EXPECT_TRUE(out.contains(partNO)) << out.toStdString();
}

TEST_F(UndoAfterChanges, TheChangesWorkbookOpensInLibreOfficeWithTheRunsLinesAndNumbers) {
    const QString soffice = QStandardPaths::findExecutable("soffice");
    // The workbook is checked only through LibreOffice, so the test is skipped where soffice
    // cannot be found.
    if (soffice.isEmpty()) GTEST_SKIP() << "no soffice on this machine (libreoffice-calc-nogui)";
    const QString start = demo.workspace.Path("start.db");
    ASSERT_TRUE(QFile::copy(product(), start));
    ASSERT_EQ(RunVelthorn(demo.Paths()).exitCode, 0);
    const QString book = demo.workspace.Path("changes.xlsx");
    const Outcome written = RunVelthorn({"--changes", book, "--data", product()});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();

    // Every sheet as CSV, text cells quoted, numbers as they are held.
    const QString folder = demo.workspace.Path("csv");
    const Outcome converted = ConvertSheetsToCsv(soffice, book, folder, demo.workspace.Path("lo"));
    ASSERT_EQ(converted.exitCode, 0) << converted.err.toStdString();
    const auto sheet = [&folder](const QString& name) {
        // Each sheet is read from a CSV file named changes-<sheet>.csv in the conversion folder.
        return CsvLines(folder + "/changes-" + name + ".csv");
    };
    const QStringList summary = sheet(QStringLiteral("สรุป"));
    const QStringList up = sheet(QStringLiteral("ราคาขึ้น"));
    const QStringList down = sheet(QStringLiteral("ราคาลง"));
    const QStringList added = sheet(QStringLiteral("สินค้าใหม่"));
    ASSERT_FALSE(summary.isEmpty()) << converted.err.toStdString();
    // The summary must hold a labelled row whose value is 1, the only run made here.
    EXPECT_TRUE(summary.contains(QStringLiteral("\"ครั้งที่\",1")));

    // The prices that moved, as the product database shows them.
    int rose = 0, fell = 0;
    QString firstUp;
    for (const QString& row : PricesChanged(start, product())) {
        const double before = row.section('|', 2, 2).toDouble();
        const double after = row.section('|', 3, 3).toDouble();
        // The && evaluates ++rose only for rising prices, so firstUp keeps the first rising row.
        if (after > before && ++rose == 1) firstUp = row;
        if (after < before) ++fell;
    }
    ASSERT_GT(rose, 0);
    ASSERT_GT(fell, 0);
    // Each sheet has one header line above its part lines.
    EXPECT_EQ(up.size() - 1, rose);
    EXPECT_EQ(down.size() - 1, fell);
    EXPECT_TRUE(summary.contains(QStringLiteral("\"ราคาขึ้น (รายการ)\",%1").arg(rose)));
    EXPECT_TRUE(summary.contains(QStringLiteral("\"ราคาลง (รายการ)\",%1").arg(fell)));
    // The chart's bands count every price that moved.
    int banded = 0;
    for (const QString& line : summary) {
        if (line.startsWith(QStringLiteral("\"ลดลง")) || line.startsWith(QStringLiteral("\"เพิ่มขึ้น")))
            banded += line.section(',', -1).toInt();
    }
    EXPECT_EQ(banded, rose + fell);
    // A part number is a text cell; its old and new price are numbers.
    const QString partNO = firstUp.section('|', 1, 1);
    const auto line = std::find_if(up.begin(), up.end(), [&partNO](const QString& l) {
        // The part number may be the whole first quoted cell, or come after a dash at the end of a
        // quoted cell.
        return l.startsWith("\"" + partNO + "\"") || l.contains("-" + partNO + "\"");
    });
    ASSERT_NE(line, up.end()) << partNO.toStdString();
    const QStringList cells = line->split(',');
    // The old and new prices are the fifth and fourth cells from the end. Splitting on commas
    // holds here only while the quoted cells after the part number contain none.
    EXPECT_EQ(cells.value(cells.size() - 5).toDouble(), firstUp.section('|', 2, 2).toDouble());
    EXPECT_EQ(cells.value(cells.size() - 4).toDouble(), firstUp.section('|', 3, 3).toDouble());
    // An unquoted cell means LibreOffice held the price as a number, not as text.
    EXPECT_FALSE(cells.value(cells.size() - 5).startsWith('"'));
    // One line per part the run added.
    const int partsAdded = Value(product(), "SELECT count(*) FROM Pta5").toInt() -
                           Value(start, "SELECT count(*) FROM Pta5").toInt();
    EXPECT_GT(partsAdded, 0);
    EXPECT_EQ(added.size() - 1, partsAdded);
}

}  // namespace
