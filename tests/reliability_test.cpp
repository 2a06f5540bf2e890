// A shop runs the tool on its only copy of its stock database: an interrupted run is mended by the
// next one, bad input is refused with a clear reason and loses nothing, and other programs can
// read the database while a run writes it.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

// --- interrupted runs

struct KillPoint {
    // Becomes the suffix of the test's name through the generator given to
    // INSTANTIATE_TEST_SUITE_P, and is printed when the run finishes before the kill could happen.
    const char* name;
    const char* progress;  // the progress line to wait for
    // Counted from 1 across all stderr lines of the run: the report points use 2, so the kill
    // waits for the second line that starts with that progress text.
    int occurrence;        // which appearance of it
    // Zero for every bulk point, so the kill follows the matching line at once.
    int delayMs;           // how long after it the run is killed
    bool rowByRow;         // the statements of each row in turn; else the bulk engine
};

// The bulk engine goes through a stage in a few statements: it is killed as soon as the stage
// shows.
const KillPoint kKillPoints[] = {
    {"transfer", "กำลังเปลี่ยนราคา  DAIHATSU_2", 1, 150, true},
    {"adding", "กำลังเพิ่มข้อมูลใหม่  DAIHATSU_3", 1, 10, true},
    {"check", "กำลังตรวจสอบข้อมูล  DAIHATSU_2", 1, 30, true},
    {"second_pass", "กำลังเปลี่ยนราคา  DAIHATSU_All", 1, 5, true},
    {"report", "กำลังตรวจสอบข้อมูล  DAIHATSU_3", 2, 30, true},
    {"rebuild", "จัดระเบียบเบอร์แทนใหม่  DAIHATSU", 1, 300, true},
    {"bulk_transfer", "กำลังเปลี่ยนราคา  DAIHATSU_2", 1, 0, false},
    {"bulk_adding", "กำลังเพิ่มข้อมูลใหม่  DAIHATSU_3", 1, 0, false},
    {"bulk_check", "กำลังตรวจสอบข้อมูล  DAIHATSU_2", 1, 0, false},
    {"bulk_second_pass", "กำลังเปลี่ยนราคา  DAIHATSU_All", 1, 0, false},
    {"bulk_report", "กำลังตรวจสอบข้อมูล  DAIHATSU_3", 2, 0, false},
    {"bulk_rebuild", "จัดระเบียบเบอร์แทนใหม่  DAIHATSU", 1, 0, false},
};

// The database's content with part identifiers replaced by the parts' kind codes and numbers.
QStringList Content(const QString& product, const QString& priceList) {
    // %1 is filled with a column holding a PartID, and the subquery gives that part's Kind and
    // PartNO joined by '-', so databases whose parts got different PartID values still compare
    // alike.
    const QString key = "(SELECT Kind || '-' || PartNO FROM Pta5 p WHERE p.PartID = %1)";
    // A part column of 0 stays '0'; an ID with no Pta5 row makes the subquery NULL and so becomes
    // 'missing'; any other ID becomes its key, for example a PartID naming Kind X and PartNO A1
    // gives 'X-A1'.
    const auto keyed = [&key](const QString& column) {
        return QString("CASE WHEN %1 = 0 THEN '0' ELSE coalesce(%2, 'missing') END")
            .arg(column, key.arg(column));
    };
    // Each table's block is headed by a '== ' line, so an index where the lists differ points into
    // one table.
    QStringList content;
    // Tables without part columns are dumped whole; AltG5 and FacD5 have their part columns keyed,
    // and Alt5 is read without its own identifier.
    const QStringList queries = {
        "SELECT * FROM Pta5",  // with PartID taken out below
        "SELECT Kind, PartNO, APrice FROM Alt5",
        "SELECT " + keyed("AltG5.PartID") + ", " + keyed("AltG5.AltID") + " FROM AltG5",
        "SELECT " + keyed("FacD5.PartID") + ", FacID FROM FacD5",
        "SELECT * FROM MovementStock",
        "SELECT * FROM SPG",
        "SELECT * FROM Price",
        "SELECT * FROM Sale",
        "SELECT * FROM PriceList",
        "SELECT * FROM OldID",
        "SELECT * FROM AltGX"};
    for (const QString& query : queries) {
        QStringList rows = Rows(product, query);
        if (query == "SELECT * FROM Pta5") {
            for (QString& row : rows) {
                // Rows gives each row as its values joined by '|', so splitting on it yields the
                // columns in table order.
                QStringList values = row.split('|');
                values.removeAt(2);  // PartID (P.64: third value)
                row = values.join('|');
            }
        }
        // Sorted so the order in which either run inserted rows does not matter.
        rows.sort();
        content << "== " + query << rows;
    }
    // The second-pass table lives in the price list database, so it is read from that file.
    QStringList secondPass = Rows(priceList, "SELECT * FROM PriceListAll");
    secondPass.sort();
    content << "== PriceListAll" << secondPass;
    return content;
}

// Checks rules that a content comparison with the baseline would not show: no part added twice, no
// zero identifiers, a counter that stays ahead and a database that passes SQLite's own check.
void ExpectSound(const QString& product, int32_t originalMaxId) {
    // Only parts above the demo's highest PartID are grouped, so this finds a Kind and PartNO that
    // runs added more than once, such as by the killed run and again by the rerun.
    EXPECT_TRUE(Rows(product, QString("SELECT Kind, PartNO FROM Pta5 WHERE PartID > %1 GROUP BY "
                                      "Kind, PartNO HAVING count(*) > 1")
                                  .arg(originalMaxId))
                    .isEmpty());
    EXPECT_EQ(Value(product, "SELECT count(*) FROM Pta5 WHERE PartID = 0").toInt(), 0);
    // LastID must be at least the largest PartID in use, or the next run would hand out an
    // identifier that already exists.
    EXPECT_GE(Value(product, "SELECT LastID FROM LastID WHERE NameID = 'Pta5'").toLongLong(),
              Value(product, "SELECT max(PartID) FROM Pta5").toLongLong());
    // Exactly one Alt5 row may carry AltID 0: none or two both fail.
    EXPECT_EQ(Value(product, "SELECT count(*) FROM Alt5 WHERE AltID = 0").toInt(), 1);
    EXPECT_EQ(Value(product, "SELECT count(*) FROM AltG5 WHERE PartID = 0").toInt(), 0);
    EXPECT_EQ(Value(product, "SELECT count(*) FROM PriceList WHERE BrandID = 5").toInt(), 0);
    // integrity_check returns the single row "ok" when it finds nothing wrong, so any other first
    // row fails.
    EXPECT_EQ(Value(product, "PRAGMA integrity_check").toString(), "ok");
}

class KillAndRerun : public ::testing::TestWithParam<KillPoint> {};

// Runs the same data twice, once straight through as the baseline and once killed at the point's
// stage, then checks that the killed run's journal undoes it and that a rerun reaches the
// baseline's content.
TEST_P(KillAndRerun, TheNextRunConvergesOnTheUninterruptedResult) {
    const KillPoint& point = GetParam();
    Workspace workspace;
    demo::DemoOptions options;
    options.dir = workspace.Path("start");
    options.parts = 20000;
    options.chunkRows = 4000;
    const demo::DemoResult demo = demo::WriteDemo(options);
    // Parts above this identifier are the ones runs added; ExpectSound uses it to look for
    // duplicates among them.
    const int32_t originalMax = Value(demo.productPath, "SELECT max(PartID) FROM Pta5").toInt();
    // Each call makes a fresh pair of copies of the demo's two files, so both runs start from
    // identical data; in the returned arguments index 1 is the price list and index 3 the product
    // database, which the rest of the test reads back.
    const auto copy = [&](const QString& name) {
        const QString product = workspace.Path(name + ".db");
        const QString list = workspace.Path(name + "-list.db");
        EXPECT_TRUE(QFile::copy(demo.productPath, product));
        EXPECT_TRUE(QFile::copy(demo.priceListPath, list));
        QStringList arguments = {"--price-list", list, "--data", product, "--reorganise"};
        if (point.rowByRow) arguments << "--row-by-row";
        return arguments;
    };

    const QStringList baseline = copy("baseline");
    // The baseline runs with the same options uninterrupted, giving the content a rerun must
    // reach.
    ASSERT_EQ(RunVelthorn(baseline).exitCode, 0);
    const QStringList interrupted = copy("interrupted");

    QProcess process;
    // Progress lines come on standard error, so that is the channel read below.
    process.setReadChannel(QProcess::StandardError);
    process.start(Program("velthorn"), interrupted);
    ASSERT_TRUE(process.waitForStarted());
    int seen = 0;
    QByteArray pending;
    bool killed = false;
    // Ends when the kill has happened or the run exits first; the assertion after the loop tells
    // the two apart.
    while (!killed && process.state() == QProcess::Running) {
        // A short wait keeps the loop checking the process state even when no output arrives.
        process.waitForReadyRead(20);
        // Output is gathered until a newline, since a read may stop mid-line or mid-character;
        // only whole lines are decoded from UTF-8.
        pending += process.readAllStandardError();
        qsizetype newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(newline));
            pending.remove(0, newline + 1);
            // startsWith lets the line carry more after the progress text; seen counts every
            // matching line, so with occurrence 2 the first match is passed over.
            if (line.startsWith(QString::fromUtf8(point.progress)) && ++seen == point.occurrence) {
                // Gives row-by-row stages time to get into their work before the kill.
                QThread::msleep(static_cast<unsigned long>(point.delayMs));
                // On Unix this is SIGKILL, so the run cannot catch it and gets no chance to tidy
                // up.
                process.kill();
                killed = true;
                break;
            }
        }
    }
    process.waitForFinished();
    ASSERT_TRUE(killed) << "the run ended before " << point.name;
    // CrashExit shows the run was killed, not that it exited by itself between the match and the
    // kill.
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);

    // The killed run's journal holds every row it committed: undone, with the rows it added, the
    // database is the one before the run.
    const QString undone = workspace.Path("undone.db");
    // The empty suffix is the file itself and "-wal" its write-ahead log, which may still hold
    // committed pages; the database and its journal file are both copied, each with its log where
    // one exists.
    for (const char* companion : {"", "-wal"}) {
        for (const QString& file : {interrupted[3], interrupted[3] + ".velthorn-log"}) {
            const QString to = file;
            if (QFile::exists(file + companion)) {
                // Replacing the database path with the new name keeps the journal's suffix, so the
                // copied journal sits beside the copied database.
                ASSERT_TRUE(QFile::copy(file + companion,
                                        QString(to).replace(interrupted[3], undone) + companion));
            }
        }
    }
    {
        // The undo works on the copies, so the killed database stays as it was for the rerun
        // below.
        const Outcome undo = RunVelthorn({"--undo", "last", "--remove-added", "--data", undone});
        ASSERT_EQ(undo.exitCode, 0) << undo.err.toStdString();
        // TypedDump keeps each value's type as well, so a number stored as text would also differ;
        // DifferingTables names the tables that do.
        const auto start = TypedDump(demo.productPath);
        const auto back = TypedDump(undone);
        EXPECT_TRUE(back == start) << DifferingTables(start, back).toStdString();
    }

    // The rerun gets the very arguments of the killed run, on the same files.
    const Outcome rerun = RunVelthorn(interrupted);
    ASSERT_EQ(rerun.exitCode, 0) << rerun.err.toStdString();
    ExpectSound(interrupted[3], originalMax);
    const QStringList expected = Content(baseline[3], baseline[1]);
    const QStringList actual = Content(interrupted[3], interrupted[1]);
    EXPECT_EQ(actual.size(), expected.size());
    // Compares up to the shorter length so a size difference still shows the first line that
    // differs, and the assertion stops there instead of listing every later line.
    for (int i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        ASSERT_EQ(actual[i], expected[i]) << "line " << i;
    }
}

// The point's name becomes the test's suffix, as in
// Stages/KillAndRerun.TheNextRunConvergesOnTheUninterruptedResult/bulk_rebuild.
INSTANTIATE_TEST_SUITE_P(Stages, KillAndRerun, ::testing::ValuesIn(kKillPoints),
                         [](const auto& info) { return std::string(info.param.name); });

// --- bad input

class BadInput : public ::testing::Test {
  protected:
    // Builds parts A1, A2 and A3 priced 10, 20 and 30 with the Pta5 counter at 3, and a price list
    // of one chunk, table PriceList_1, pricing them 11, 22 and 33; tests call it before each case
    // and then spoil one value of the A2 row.
    void Make(const char* version = "V.31") {
        {
            // The writer lives in its own scope, so it is destroyed before the price list is
            // written and before any run.
            demo::ProductWriter product(workspace.product(), version);
            product.AddPart(Part(1, "", "A1", "10", "10"));
            product.AddPart(Part(2, "", "A2", "20", "20"));
            product.AddPart(Part(3, "", "A3", "30", "30"));
            // With the counter at 3, parts a run adds get identifiers above 3, which the quotes
            // test relies on.
            product.SetCounter("Pta5", 3);
        }
        demo::WritePriceListChunks(workspace.priceList(),
                                   {{1,
                                     {ListRow("", "A1", "11", "11"), ListRow("", "A2", "22", "22"),
                                      ListRow("", "A3", "33", "33")}}});
    }
    Outcome Run() {
        return RunVelthorn({"--price-list", workspace.priceList(), "--data", workspace.product()});
    }
    // The first row is kept, the second (the bad one) and the third untouched.
    void ExpectFailedAtTheSecondRow(const Outcome& outcome, const QString& reason) {
        // Exit code 1 and a single line on standard output mark the failed run; the reason goes to
        // standard error.
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.out, QStringLiteral("ไม่สามรถบันทึกได้\n"));
        EXPECT_TRUE(outcome.err.contains(reason)) << outcome.err.toStdString();
        // A1 already shows the list's 11 while A2 and A3 keep 20 and 30: rows before the bad one
        // stay written and the run stops at it.
        EXPECT_EQ(Rows(workspace.product(), "SELECT PartNO, Price FROM Pta5 ORDER BY PartID"),
                  QStringList({"A1|11", "A2|20", "A3|30"}));
    }
    Workspace workspace;
};

TEST_F(BadInput, NullInAnyColumnOfAListRow) {
    // Each pass rebuilds both databases and sets one list column of A2's row to NULL.
    for (const char* column : {"Kind", "PartNO", "PartNew", "FPartNew", "lKind", "lAtNO", "AKind",
                               "AltNO", "EName", "TName", "Model", "Import", "Price", "Sale"}) {
        SCOPED_TRACE(column);
        Make();
        Exec(workspace.priceList(),
             QString("UPDATE PriceList_1 SET %1 = NULL WHERE PartNO = 'A2'").arg(column));
        const Outcome outcome = Run();
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.err.contains(QString("column %1 is null").arg(column)))
            << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.contains("PriceList_1")) << outcome.err.toStdString();
        // Columns the transfer reads fail there, at the second row (a null number sorts first);
        // the others at the check, after the transfer.
        const bool readByTransfer = QString(column) != "PartNew" && QString(column) != "FPartNew";
        // A null PartNO sorts before A1, so the run fails before A1 is written and A1 keeps 10;
        // with any other column A1 has already moved to 11.
        EXPECT_EQ(Value(workspace.product(), "SELECT Price FROM Pta5 WHERE PartID = 1").toInt(),
                  QString(column) == "PartNO" ? 10 : 11);
        EXPECT_EQ(Value(workspace.product(), "SELECT Price FROM Pta5 WHERE PartID = 3").toInt(),
                  readByTransfer ? 30 : 33);
    }
}

TEST_F(BadInput, AmountsThatAreNoPrices) {
    struct Case {
        const char* value;
        const char* reason;
    };
    for (const Case& c :
         {Case{"'12,50'", "is not an amount"}, Case{"'abc'", "is not an amount"},
          Case{"-5", "negative amount"}, Case{"1e20", "beyond the currency range"}}) {
        SCOPED_TRACE(c.value);
        Make();
        Exec(workspace.priceList(),
             QString("UPDATE PriceList_1 SET Price = %1 WHERE PartNO = 'A2'").arg(c.value));
        ExpectFailedAtTheSecondRow(Run(), c.reason);
    }
}

// A2's Price and Sale get digits of another script, or a mix with ASCII ones, and must read back
// as the plain number, for example "123|123".
TEST_F(BadInput, AmountsInOtherDigitsAreReadByEachDigitsValue) {
    struct Case {
        const char* price;
        const char* stored;
    };
    for (const Case& c : {Case{"๑๒๓", "123"}, Case{"١٢٣.٥", "123.5"}, Case{"۱۲۳", "123"},
                          Case{"１２３", "123"}, Case{"๑2๓.๐๑", "123.01"}}) {
        SCOPED_TRACE(c.price);
        Make();
        Exec(workspace.priceList(), QString("UPDATE PriceList_1 SET Price = '%1', Sale = '%1' "
                                            "WHERE PartNO = 'A2'")
                                        .arg(QString::fromUtf8(c.price)));
        const Outcome outcome = Run();
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
        EXPECT_EQ(Rows(workspace.product(), "SELECT Price, Sale FROM Pta5 WHERE PartID = 2"),
                  QStringList({QString("%1|%1").arg(c.stored)}));
    }
}

TEST_F(BadInput, NumbersHoldingHiddenCharactersAreRefusedBeforeTheRowIsWritten) {
    struct Case {
        const char* column;
        const char* value;  // SQL
        const char* named;
    };
    // Each value is an SQL expression whose char() builds the hidden character; positions count
    // characters from 1, so 'A', then a character above U+FFFF, then U+E0020 still puts U+E0020 at
    // position 3, not the 4 that UTF-16 units would give.
    for (const Case& c :
         {Case{"PartNO", "'A2' || char(9)", "U+0009"},
          Case{"PartNO", "'A2' || char(10) || 'X'", "U+000A"},
          Case{"PartNO", "'A2' || char(13)", "U+000D"},
          Case{"PartNO", "'A2' || char(160)", "U+00A0"},
          Case{"PartNO", "'A2' || char(8203)", "U+200B"},
          Case{"PartNO", "char(8207) || 'A2'", "U+200F"},
          Case{"PartNO", "char(65279) || 'A2'", "U+FEFF"},
          Case{"PartNO", "'A2' || char(0)", "U+0000"}, Case{"Kind", "char(9)", "U+0009"},
          Case{"lAtNO", "'R1' || char(9)", "U+0009"}, Case{"AltNO", "'T1' || char(8203)", "U+200B"},
          // Above U+FFFF, and characters that are no format character yet show as nothing.
          Case{"PartNO", "'A2' || char(917536)", "U+E0020 at position 3"},
          Case{"PartNO", "'A' || char(128512) || char(917536)", "U+E0020 at position 3"},
          Case{"PartNO", "'A2' || char(65039)", "U+FE0F"},
          Case{"PartNO", "char(12644) || 'A2'", "U+3164"},
          Case{"lAtNO", "'R1' || char(847)", "U+034F"},
          Case{"AltNO", "'T1' || char(917761)", "U+E0101"}}) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value);
        Make();
        // The column name and the SQL expression are pasted in as they stand, so a value such as
        // 'A2' || char(9) is evaluated by SQLite.
        Exec(workspace.priceList(),
             QString("UPDATE PriceList_1 SET %1 = %2 WHERE PartNO = 'A2'").arg(c.column, c.value));
        const Outcome outcome = Run();
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.err.contains(c.named)) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.contains(QString("%1 holds").arg(c.column)))
            << outcome.err.toStdString();
        // Row 2 or 3, depending on where the changed value sorts among the three rows.
        EXPECT_TRUE(outcome.err.contains(QRegularExpression("PriceList_1, row [23] ")))
            << outcome.err.toStdString();
        // The part the row names keeps its price (where the row sorts decides the others).
        EXPECT_EQ(Value(workspace.product(), "SELECT Price FROM Pta5 WHERE PartID = 2").toInt(),
                  20);
        // No twin of a part was added, and nothing was staged.
        EXPECT_EQ(Value(workspace.product(), "SELECT count(*) FROM Pta5").toInt(), 3);
        // PriceList stays empty, showing the row was refused before anything was staged.
        EXPECT_EQ(Value(workspace.product(), "SELECT count(*) FROM PriceList").toInt(), 0);
    }
    // Plain blanks around a number keep their trimming.
    Make();
    // Spaces around the number are trimmed, so '  A2 ' still matches A2 and gives it the list's
    // 22.
    Exec(workspace.priceList(), "UPDATE PriceList_1 SET PartNO = '  A2 ' WHERE PartNO = 'A2'");
    EXPECT_EQ(Run().exitCode, 0);
    EXPECT_EQ(Value(workspace.product(), "SELECT Price FROM Pta5 WHERE PartID = 2").toInt(), 22);
}

TEST_F(BadInput, EmptyPartNumberAndOverlongThaiName) {
    Make();
    // Two blanks trim to nothing, which is refused as an empty PartNO.
    Exec(workspace.priceList(), "UPDATE PriceList_1 SET PartNO = '  ' WHERE PartNO = 'A2'");
    Outcome outcome = Run();
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains("PartNO is empty")) << outcome.err.toStdString();

    Make();
    // 40000 repeats of one Thai character make a name the run refuses at A2, after A1 is written.
    Exec(workspace.priceList(), QString("UPDATE PriceList_1 SET TName = '%1' WHERE PartNO = 'A2'")
                                    .arg(QString(40000, QChar(0x0E40))));
    ExpectFailedAtTheSecondRow(Run(), "too long for its search key");
}

TEST_F(BadInput, ChunkIndexThatDoesNotFit) {
    Make();
    // 40000 is above 32767, the largest signed 16-bit number, so this chunk number is refused with
    // a message naming the size.
    Exec(workspace.priceList(), "INSERT INTO PriceList_Count VALUES (40000)");
    Outcome outcome = Run();
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains("16-bit")) << outcome.err.toStdString();

    Make();
    // Chunk 7 is listed but has no table; the error is SQLite's, met only when the run reaches
    // that chunk.
    Exec(workspace.priceList(), "INSERT INTO PriceList_Count VALUES (7)");
    outcome = Run();
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains("no such table: PriceList_7")) << outcome.err.toStdString();
    // Chunk 1 went through before the missing chunk 7 was met.
    EXPECT_EQ(Rows(workspace.product(), "SELECT Price FROM Pta5 ORDER BY PartID"),
              QStringList({"11", "22", "33"}));

    // A number that names no chunk, or a chunk listed twice, is refused before anything is written.
    for (const char* count : {"-1", "1"}) {
        SCOPED_TRACE(count);
        Make();
        // -1 names no chunk and 1 repeats the chunk already listed; both must be refused before
        // anything is written.
        Exec(workspace.priceList(), QString("INSERT INTO PriceList_Count VALUES (%1)").arg(count));
        outcome = Run();
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.err.contains(QString(count) == "1" ? "lists chunk 1 twice"
                                                               : "-1 is not the number of a chunk"))
            << outcome.err.toStdString();
        // No syntax error: the bad number must be caught by its own check, not by SQL it made
        // invalid.
        EXPECT_FALSE(outcome.err.contains("syntax")) << outcome.err.toStdString();
        EXPECT_EQ(Rows(workspace.product(), "SELECT Price FROM Pta5 ORDER BY PartID"),
                  QStringList({"10", "20", "30"}));
    }
}

TEST_F(BadInput, QuotesInEveryTextColumnAreMerged) {
    Make();
    // Doubled apostrophes in the SQL literals leave one apostrophe in each value of A2's row.
    Exec(
        workspace.priceList(),
        "UPDATE PriceList_1 SET Kind = '''', PartNO = 'A''2', PartNew = 'A''2', FPartNew = 'A''2', "
        "lKind = 'L''', lAtNO = 'R''1', AKind = 'K''', AltNO = 'T''1', EName = 'O''RING', "
        "TName = 'ท''', Model = 'M''', Import = 'Y''' WHERE PartNO = 'A2'");
    const Outcome outcome = Run();
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    // The row yields three new parts above identifier 3: its own number A'2, the lAtNO R'1 and the
    // AltNO T'1, sharing the row's names, model and price 22; the one made from lAtNO has an empty
    // Import.
    EXPECT_EQ(
        Rows(workspace.product(),
             "SELECT Kind, PartNO, EName, TName, Model, Import, Price FROM Pta5 WHERE PartID > 3 "
             "ORDER BY PartID"),
        QStringList({QStringLiteral("'|A'2|O'RING|ท'|M'|Y'|22"),
                     QStringLiteral("L'|R'1|O'RING|ท'|M'||22"),
                     QStringLiteral("K'|T'1|O'RING|ท'|M'|Y'|22")}));
}

TEST_F(BadInput, ProductDatabaseMissingWhatItsVersionNeeds) {
    Make();
    // Drops a column the database's version is expected to have; the error must name it.
    Exec(workspace.product(), "ALTER TABLE SPG DROP COLUMN Model");
    Outcome outcome = Run();
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains("Model")) << outcome.err.toStdString();

    Make();
    Exec(workspace.product(), "DROP TABLE Alt5");
    outcome = Run();
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains("no such table: Alt5")) << outcome.err.toStdString();
}

TEST_F(BadInput, PriceListThatIsAProductDatabase) {
    Make();
    // The product database passed as the price list has no PriceList_Count table, and the run
    // stops there.
    const Outcome outcome =
        RunVelthorn({"--price-list", workspace.product(), "--data", workspace.product()});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains("no such table: PriceList_Count"))
        << outcome.err.toStdString();
}

TEST_F(BadInput, ReadOnlyProductFile) {
    Make();
    // Read permission only, for owner, group and others.
    QFile::setPermissions(workspace.product(),
                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QStringList prefix;
    QString program = Program("velthorn");
#ifndef _WIN32
    // Root ignores file permission bits, so the read-only file would still be writable.
    if (geteuid() == 0) {
        // Root writes any file: the run is made by an ordinary user instead, with a copy of the
        // program where that user may run it.
        QFile::setPermissions(workspace.priceList(), QFile::Permissions(0x6666));
        QFile::setPermissions(workspace.Path(""), QFile::Permissions(0x7777));
        program = workspace.Path("velthorn");
        ASSERT_TRUE(QFile::copy(Program("velthorn"), program));
        // 0x7555 leaves the owner every right and gives the rest read and execute, so user 65534
        // can run the copied program.
        QFile::setPermissions(program, QFile::Permissions(0x7555));
        // setpriv runs the program as user and group 65534 with no supplementary groups.
        prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
#endif
    const Outcome outcome =
        RunProgram(program, {"--price-list", workspace.priceList(), "--data", workspace.product()},
                   prefix, workspace.Path(""));
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.contains("read-only")) << outcome.err.toStdString();
    EXPECT_EQ(Rows(workspace.product(), "SELECT Price FROM Pta5 ORDER BY PartID"),
              QStringList({"10", "20", "30"}));
}

TEST_F(BadInput, DatabaseLockedLongerThanTheTimeOut) {
    Make();
    // A second connection under its own name, so it does not disturb the test's default
    // connection.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-writer");
    other.setDatabaseName(workspace.product());
    ASSERT_TRUE(other.open());
    {
        QSqlQuery hold(other);
        // BEGIN IMMEDIATE takes the write lock at once and keeps it until the ROLLBACK below, so
        // the run cannot write for its whole length.
        ASSERT_TRUE(hold.exec("BEGIN IMMEDIATE")) << hold.lastError().text().toStdString();
        QElapsedTimer clock;
        clock.start();
        const Outcome outcome = Run();
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.err.contains("locked")) << outcome.err.toStdString();
        // At least 19 seconds show the run waited before giving up rather than failing at once.
        EXPECT_GE(clock.elapsed(), 19000);  // it waited the command time-out
        // The lock is released only after the run has exited.
        ASSERT_TRUE(hold.exec("ROLLBACK"));
    }
    other.close();
    // Replacing the handle with an empty one before removeDatabase leaves no QSqlDatabase
    // referring to the connection, which Qt warns about on removal.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other-writer");
    EXPECT_EQ(Rows(workspace.product(), "SELECT Price FROM Pta5 ORDER BY PartID"),
              QStringList({"10", "20", "30"}));
}

// A reader keeps a transaction open across a full run: the run must still succeed, and the reader
// must see the old totals until it commits and the new ones after.
TEST(DatabaseInUse, AReaderDoesNotBlockTheRunAndSeesConsistentData) {
    const DemoWorkspace demo("P.64 (Bar)", 3000, 20000);
    const Workspace& workspace = demo.workspace;
    // Sum of prices and count in one string, so a change to either shows.
    const QString sum = "SELECT sum(Price) || '/' || count(*) FROM Pta5";
    const QString before = Value(workspace.product(), sum).toString();
    QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "shop-application");
    reader.setDatabaseName(workspace.product());
    ASSERT_TRUE(reader.open());
    {
        QSqlQuery query(reader);
        // BEGIN alone takes no lock in SQLite; the first SELECT inside it starts the read and
        // fixes what the reader sees.
        ASSERT_TRUE(query.exec("BEGIN"));
        ASSERT_TRUE(query.exec(sum) && query.next());
        EXPECT_EQ(query.value(0).toString(), before);
        const Outcome outcome =
            RunVelthorn({"--price-list", workspace.priceList(), "--data", workspace.product()});
        // The run must commit while the reader's transaction is still open.
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
        // Within its transaction the reader still sees the database as it was.
        ASSERT_TRUE(query.exec(sum) && query.next());
        EXPECT_EQ(query.value(0).toString(), before);
        ASSERT_TRUE(query.exec("COMMIT"));
        ASSERT_TRUE(query.exec(sum) && query.next());
        // After COMMIT the next query starts a fresh read and sees the run's changes.
        EXPECT_NE(query.value(0).toString(), before);
    }
    reader.close();
    reader = QSqlDatabase();
    QSqlDatabase::removeDatabase("shop-application");
}

// The server cannot be reached, so the run fails; the given password must appear in neither output
// stream nor the trace file, where the connection string shows it masked.
TEST(Secrets, PasswordsStayOutOfDetailsAndTraces) {
    Workspace workspace;
    // An empty price list is enough, since the run fails at connecting.
    demo::WritePriceList(workspace.priceList(), {});
    const QString trace = workspace.Path("trace.sql");
    const Outcome outcome =
        RunVelthorn({"--price-list", workspace.priceList(), "--server", "nowhere", "--database",
                     "stock", "--login", "sa", "--password", "Hunter2-secret", "--trace", trace});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_FALSE(outcome.err.contains("Hunter2-secret")) << outcome.err.toStdString();
    EXPECT_FALSE(outcome.out.contains("Hunter2-secret"));
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The trace holds the masked form, showing the connection string was written there.
    EXPECT_TRUE(text.contains("pwd=********"));
    EXPECT_FALSE(text.contains("Hunter2-secret"));
    EXPECT_FALSE(text.contains("PLW528"));
}

}  // namespace
