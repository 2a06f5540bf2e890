// The update run the button starts: its path checks, its five ends, and a whole run end to end.
#include <gtest/gtest.h>

#include <QFile>

#include "form/Texts.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

class UpdateRunTest : public ::testing::Test {
  protected:
    // Writes the product database with the given version text, brand id 5 and brand, then a
    // one-chunk price list of four rows. The defaults let a run finish; tests pass another version
    // or brand to reach the rejection ends.
    void Databases(const char* version = "P.64 (Bar)", const char* brand = "DAIHATSU") {
        {
            // The braces end the writer's scope, so it is destroyed before the price list is
            // written and before any click reads the product file.
            demo::ProductWriter product(workspace.product(), version, 5, brand);
            product.AddPart(Part(1, "A", "10-01", "100", "90"));
            product.AddPart(Part(2, "A", "10-02", "200", "180"));
            // The counter matches the two parts added here;
            // WholeRunWithChangedNewAndDuplicatedRows expects the new parts to get ids 3 and 4,
            // right after it.
            product.SetCounter("Pta5", 2);
        }
        // Twin row: its number differs from part 1's "10-01" only by a blank. The whole run puts
        // it into PriceListAll, and part 1 ends at 120/120.
        demo::ListRecord twin = ListRow("A", "10 01", "120", "120");
        // Changed row: same kind and number as part 1, new prices 110/100. Row by row they stay on
        // a later failure; the bulk engine undoes them with the chunk.
        demo::ListRecord changed = ListRow("A", "10-01", "110", "100");
        // Its prices equal part 2's. Its replacement number A 10-04 becomes the new part 4 in the
        // whole run, which copies 200/180.
        demo::ListRecord withReplacement = ListRow("A", "10-02", "200", "180");
        withReplacement.lKind = "A";
        withReplacement.lAtNO = "10-04";
        // Fresh row: a number no part has, with sale price 0. The whole run adds it as part 3 and
        // also writes it to PriceListAll.
        demo::ListRecord fresh = ListRow("A", "10-03", "50", "0");
        demo::WritePriceListChunks(workspace.priceList(),
                                   {{1, {twin, changed, withReplacement, fresh}}});
    }
    // Only presses the button; results are read back through the view's messages and the form's
    // lastRunEnd.
    void Click() { fixture.form.cmdUpDate_Click(); }
    // Records a failure when the count is not one, yet still returns the last message, so text
    // checks still run.
    const Message& OnlyMessage() {
        EXPECT_EQ(fixture.view.messages.size(), 1u);
        return fixture.view.messages.back();
    }
    // The state every end but Failed leaves: arrow pointer and the button enabled again. The
    // failure test expects the opposite.
    void ExpectRestored() {
        EXPECT_EQ(fixture.view.MousePointer(), vbArrow);
        EXPECT_TRUE(fixture.view.Enabled(Control::cmdUpDate));
    }
    // Members are initialised in declaration order, and fixture is built from workspace, so
    // workspace must stay declared first.
    Workspace workspace;
    FormFixture fixture{workspace};
};

// Each case builds its own view and form, so nothing carries from one case to the next. A price
// list path of blanks gets the not-set message; a missing file and a folder both get not-found.
// Each names PriceList_DAIHATSU.mdb rather than the typed path. For the data path, the typed file
// name is shown, trailing blank dropped, but a capital ACCDB extension is shown as Sarnovik.mdb.
TEST_F(UpdateRunTest, PathChecksNameTheBrandsFileWhateverWasTyped) {
    Databases();
    struct Case {
        const char* name;
        QString priceList;
        bool access;
        QString data;
        QString message;
    };
    const std::vector<Case> cases = {
        {"no price list", "   ", true, workspace.product(),
         QStringLiteral("ยังมิได้กำหนดที่อยู่ข้อมูล  PriceList_DAIHATSU.mdb")},
        {"price list missing", "/no/such/list.mdb", true, workspace.product(),
         QStringLiteral("ที่จัดเก็บข้อมูล  PriceList_DAIHATSU.mdb  หาไม่พบ")},
        {"price list is a folder", workspace.Path(""), true, workspace.product(),
         QStringLiteral("ที่จัดเก็บข้อมูล  PriceList_DAIHATSU.mdb  หาไม่พบ")},
        {"no product path", workspace.priceList(), true, "  ", QStringLiteral("ยังมิได้กำหนดที่อยู่ข้อมูล")},
        {"accdb missing", workspace.priceList(), true, "/no/Sarnovik.accdb ",
         QStringLiteral("ที่จัดเก็บข้อมูล  Sarnovik.accdb  หาไม่พบ")},
        {"capital extension", workspace.priceList(), true, "/no/Sarnovik.ACCDB",
         QStringLiteral("ที่จัดเก็บข้อมูล  Sarnovik.mdb  หาไม่พบ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingView view;
        // Form_Load comes before SetText because loading fills both path boxes with defaults, as
        // OpeningTheWindowSetsItsValues shows; the case's texts must overwrite them.
        frmCorvatel form(view, "DAIHATSU");
        form.Form_Load();
        view.SetText(Control::txtPriceList, c.priceList);
        view.SetText(Control::txtDataSarnovik, c.data);
        form.cmdUpDate_Click();
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_EQ(view.messages[0].text, c.message);
        EXPECT_EQ(view.messages[0].icon, vbExclamation);
        // Every path message ends the run before the price list connection object exists, with
        // pointer and button already restored.
        EXPECT_EQ(form.lastRunEnd(), RunEnd::PathMessage);
        EXPECT_TRUE(form.cnPriceList.IsNothing());
        EXPECT_EQ(view.MousePointer(), vbArrow);
        EXPECT_TRUE(view.Enabled(Control::cmdUpDate));
    }
}

// With the server option chosen, an empty data path is not treated as a missing file.
TEST_F(UpdateRunTest, ServerSettingsAreNotCheckedAsPaths) {
    Databases();
    fixture.view.SetValue(Control::optSQL, 1);
    fixture.view.SetText(Control::txtDataSarnovik, "");
    Click();
    // No path message: the run goes on and fails where the server cannot be reached.
    EXPECT_EQ(OnlyMessage().text, texts::kFailed);
    EXPECT_EQ(fixture.form.lastRunEnd(), RunEnd::Failed);
}

// "P.64(Bar)" lacks the blank of the supported "P.64 (Bar)", so the version is rejected. Both
// connections must end closed. After the version is put right, a second click finishes, so the
// rejected run left nothing open in the way.
TEST_F(UpdateRunTest, RejectedVersionClosesBothSoASecondRunWorks) {
    Databases();
    Exec(workspace.product(), "UPDATE System SET Ver = 'P.64(Bar)'");
    Click();
    EXPECT_EQ(
        OnlyMessage().text,
        QStringLiteral("กำหนด Vertion ของฐานข้อมูลผิด  ให้ติดต่อผู้ติดตั้งระบบ  หรือ  ผู้จำหน่าย Dovrantel"));
    EXPECT_EQ(OnlyMessage().icon, vbQuestion);
    EXPECT_EQ(fixture.form.lastRunEnd(), RunEnd::VersionRejected);
    EXPECT_EQ(fixture.form.cnData->State(), sql::adStateClosed);
    EXPECT_EQ(fixture.form.cnPriceList->State(), sql::adStateClosed);
    ExpectRestored();
    Exec(workspace.product(), "UPDATE System SET Ver = 'P.64 (Bar)'");
    // Cleared because OnlyMessage expects exactly one message, and the first click already left
    // one.
    fixture.view.messages.clear();
    Click();
    EXPECT_EQ(OnlyMessage().text, texts::kFinished);
}

// The product database is written for TOYOTA while the message names DAIHATSU. Each statement the
// recorder holds after the click must contain ": Select ", so the run only read before stopping.
TEST_F(UpdateRunTest, UnknownBrandStopsBeforeAnyTableIsTouched) {
    Databases("P.64 (Bar)", "TOYOTA");
    StatementRecorder recorder;
    Click();
    EXPECT_EQ(OnlyMessage().text, QStringLiteral("ไม่สามารถหา Files DAIHATSU ไม่สามารถบันทึกได้"));
    EXPECT_EQ(OnlyMessage().icon, vbQuestion);
    EXPECT_EQ(fixture.form.cnData->State(), sql::adStateClosed);
    EXPECT_EQ(fixture.form.cnPriceList->State(), sql::adStateClosed);
    ExpectRestored();
    for (const QString& statement : recorder.statements) {
        EXPECT_TRUE(statement.contains(": Select ")) << statement.toStdString();
    }
}

// Dropping MovementStock makes the run fail. The detail carries the database's reason naming the
// table. Unlike the other ends, the pointer stays an hourglass and the button stays disabled,
// while rsList is closed.
TEST_F(UpdateRunTest, FailureShowsItsMessageWithTheReasonAndKeepsTheWindowBusy) {
    Databases();
    Exec(workspace.product(), "DROP TABLE MovementStock");
    Click();
    EXPECT_EQ(OnlyMessage().text, QStringLiteral("ไม่สามรถบันทึกได้"));
    EXPECT_EQ(OnlyMessage().icon, vbOKOnly);
    EXPECT_TRUE(OnlyMessage().detail.contains("MovementStock"))
        << OnlyMessage().detail.toStdString();
    EXPECT_EQ(fixture.form.lastRunEnd(), RunEnd::Failed);
    EXPECT_EQ(fixture.view.MousePointer(), vbArrowHourglass);
    EXPECT_FALSE(fixture.view.Enabled(Control::cmdUpDate));
    EXPECT_EQ(fixture.form.rsList->State(), sql::adStateClosed);
    // The first row failed and was rolled back whole; nothing of it is in the database.
    EXPECT_EQ(Rows(workspace.product(), "SELECT Price, Sale FROM Pta5 WHERE PartID = 1"),
              QStringList({"100|90"}));
}

// A part row that refuses its update: row by row, every list row before the failing one stays;
// in the bulk engine the statement's whole batch (here the chunk's merge) is undone, and every
// batch before it stays.
TEST_F(UpdateRunTest, RowByRowKeepsTheRowsBeforeADatabaseError) {
    // The trigger aborts any update of part 2 and lets part 1's update through.
    Databases();
    Exec(workspace.product(),
         "CREATE TRIGGER refuse BEFORE UPDATE ON Pta5 WHEN OLD.PartID = 2 BEGIN "
         "SELECT RAISE(ABORT, 'part 2 is locked'); END");
    // Chooses the row-by-row engine; without this call the next test shows the bulk engine is
    // used.
    fixture.form.SetRowByRow(true);
    Click();
    EXPECT_EQ(OnlyMessage().text, texts::kFailed);
    EXPECT_TRUE(OnlyMessage().detail.contains("part 2 is locked"));
    // Part 1 keeps 110/100 from the changed row, written before part 2 failed; part 2 still has
    // 200/180.
    EXPECT_EQ(Rows(workspace.product(), "SELECT PartID, Price, Sale FROM Pta5 ORDER BY PartID"),
              QStringList({"1|110|100", "2|200|180"}));
}

// Same refusing trigger, default engine: part 1 is back at 100/90 and PriceList holds no rows, so
// the chunk's merge was undone together.
TEST_F(UpdateRunTest, TheBulkEngineUndoesTheBatchOfADatabaseError) {
    Databases();
    Exec(workspace.product(),
         "CREATE TRIGGER refuse BEFORE UPDATE ON Pta5 WHEN OLD.PartID = 2 BEGIN "
         "SELECT RAISE(ABORT, 'part 2 is locked'); END");
    Click();
    EXPECT_TRUE(fixture.form.usedBulkEngine());
    EXPECT_EQ(OnlyMessage().text, texts::kFailed);
    EXPECT_TRUE(OnlyMessage().detail.contains("part 2 is locked"));
    EXPECT_EQ(Rows(workspace.product(), "SELECT PartID, Price, Sale FROM Pta5 ORDER BY PartID"),
              QStringList({"1|100|90", "2|200|180"}));
    EXPECT_EQ(Value(workspace.product(), "SELECT count(*) FROM PriceList").toInt(), 0);
}

// The checkbox asks for the replacement groups to be reorganised at the end of the run.
TEST_F(UpdateRunTest, WholeRunWithChangedNewAndDuplicatedRows) {
    Databases();
    fixture.view.SetValue(Control::chkLikelAt, 1);
    Click();
    EXPECT_EQ(OnlyMessage().text, QStringLiteral("เสร็จแล้วจ้า"));
    EXPECT_EQ(OnlyMessage().icon, vbOKOnly);
    EXPECT_EQ(fixture.form.lastRunEnd(), RunEnd::Finished);
    ExpectRestored();
    EXPECT_EQ(fixture.form.cnData->State(), sql::adStateClosed);
    EXPECT_EQ(fixture.form.cnPriceList->State(), sql::adStateClosed);
    // The twin number and the sale price 0 went through the second pass.
    EXPECT_EQ(Rows(workspace.priceList(), "SELECT Kind, PartNO, Price, Sale FROM PriceListAll"),
              QStringList({"A|10 01|120|120", "A|10-03|50|0"}));
    EXPECT_EQ(Rows(workspace.product(),
                   "SELECT PartID, Kind, PartNO, Price, Sale FROM Pta5 ORDER BY PartID"),
              QStringList({"1|A|10-01|120|120", "2|A|10-02|200|180", "3|A|10-03|50|0",
                           "4|A|10-04|200|180"}));
    // What still differs after the second pass is the report.
    const QStringList heading = {
        QStringLiteral("1"), QString(), "A-10-01", QStringLiteral("ชื่อใหม่"), "MIRA", "120", "110"};
    // Reads columns 1 to 7 of the first grid row below the heading; row 2 is expected empty, so
    // the report has one line.
    QStringList line;
    for (int col = 1; col <= 7; ++col)
        line << fixture.view.GridText(1, col);
    EXPECT_EQ(line, heading);
    EXPECT_TRUE(fixture.view.GridText(2, 1).isEmpty());
    // The window was enlarged and moved to the top so that the grid shows.
    EXPECT_EQ(fixture.view.Height(), 11520);
    EXPECT_EQ(fixture.view.Top(), 0);
    EXPECT_EQ(fixture.view.Left(), fixture.view.ScreenWidth() / 2 - fixture.view.Width() / 2);
    // The groups were reorganised last.
    EXPECT_EQ(fixture.view.progress.last(), QStringLiteral("จัดระเบียบเบอร์แทนใหม่  DAIHATSU"));
    EXPECT_EQ(Rows(workspace.product(),
                   "SELECT PartID, AltID FROM AltG5 WHERE PartID IN (2, 4) ORDER BY PartID"),
              QStringList({"2|0", "4|0"}));
    EXPECT_EQ(Value(workspace.product(), "SELECT count(*) FROM Alt5 WHERE AltID = 0").toInt(), 1);
}

// A V.31 database with one part that matches its single list row exactly, so nothing is left for
// the second pass. The height stays at the 4080 set on load, and no regrouping step appears in the
// progress.
TEST_F(UpdateRunTest, NothingLeftToCheckKeepsTheWindowCompact) {
    {
        demo::ProductWriter product(workspace.product(), "V.31");
        product.AddPart(Part(1, "", "1", "100", "90"));
    }
    demo::WritePriceListChunks(workspace.priceList(), {{1, {ListRow("", "1", "100", "90")}}});
    StatementRecorder recorder;
    Click();
    EXPECT_EQ(OnlyMessage().text, texts::kFinished);
    EXPECT_EQ(fixture.view.Height(), 4080);
    // The second pass never read PriceListAll.
    EXPECT_TRUE(recorder.On("cnPriceList").filter("Select Kind, PartNO, EName").isEmpty());
    EXPECT_TRUE(fixture.view.progress.filter(QStringLiteral("จัดระเบียบ")).isEmpty());
}

// The journal-mode byte pair of a SQLite file's header: 1 for a rollback journal, 2 for WAL.
int JournalMode(const QString& path) {
    // Returns -1 when the file cannot be opened; otherwise the 19th byte, offset 18, read as
    // unsigned.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return static_cast<unsigned char>(file.read(19).at(18));
}

// P.99 is not a supported version, so the first run ends rejected. The file is byte for byte
// unchanged and no -wal file exists. The switch to write-ahead logging thus happens only after the
// version check passes, and the finished second run leaves both files at 2.
TEST_F(UpdateRunTest, FileIsSwitchedToWriteAheadLoggingOnlyWhenTheRunWrites) {
    Databases();
    // Both files are set to a rollback journal first, so a 2 read later can only come from the
    // run.
    Exec(workspace.product(), "PRAGMA journal_mode=DELETE");
    Exec(workspace.priceList(), "PRAGMA journal_mode=DELETE");
    Exec(workspace.product(), "UPDATE System SET Ver = 'P.99'");
    // The product file's bytes before the click, compared whole after it.
    const QByteArray before = [&] {
        QFile file(workspace.product());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    Click();
    EXPECT_EQ(fixture.form.lastRunEnd(), RunEnd::VersionRejected);
    QFile file(workspace.product());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);  // not a byte changed
    EXPECT_FALSE(QFile::exists(workspace.product() + "-wal"));

    Exec(workspace.product(), "UPDATE System SET Ver = 'P.64 (Bar)'");
    Click();
    EXPECT_EQ(fixture.form.lastRunEnd(), RunEnd::Finished);
    EXPECT_EQ(JournalMode(workspace.product()), 2);
    EXPECT_EQ(JournalMode(workspace.priceList()), 2);
}

TEST_F(UpdateRunTest, ClosingTheWindowKeepsCompletedRowsAndUndoesACutOffOne) {
    Databases();
    // Opens the form's connections so cnData can be driven directly, as a run would between rows.
    fixture.Open();
    sql::Connection& data = *fixture.form.cnData;
    data.BeginTrans();
    data.Execute("Update Pta5 Set Price = 111 Where PartID = 1");
    data.CommitTrans();
    data.BeginTrans();
    data.Execute("Update Pta5 Set Price = 222 Where PartID = 2");
    // The window closes here, between two statements of the second row.
    fixture.form.Form_Unload();
    // Part 1 keeps its committed 111; part 2 is back at 200, so unloading rolls back the open
    // transaction and keeps what was committed.
    EXPECT_EQ(Rows(workspace.product(), "SELECT Price FROM Pta5 ORDER BY PartID"),
              QStringList({"111", "200"}));
}

// A form built for ISUZU on its own view. Loading puts the brand into the caption and the checkbox
// text, and derives both default paths from it. It sizes and places the window and lays out an
// 8-by-30 grid with one fixed row and column.
TEST_F(UpdateRunTest, OpeningTheWindowSetsItsValues) {
    RecordingView view;
    frmCorvatel form(view, "ISUZU");
    form.Form_Load();
    EXPECT_EQ(view.Caption(), "Velthorn ISUZU");
    EXPECT_EQ(view.Text(Control::chkLikelAt), QStringLiteral("จัดระเบียบเบอร์แทน  ISUZU"));
    EXPECT_EQ(view.Text(Control::txtDataSarnovik), "G:\\DataSarnovik\\Sarnovik.accdb");
    EXPECT_EQ(view.Text(Control::txtPriceList), "G:\\DataSarnovik\\PriceList_ISUZU.mdb");
    EXPECT_EQ(view.Height(), 4080);
    EXPECT_EQ(view.Top(), view.ScreenHeight() / 6);
    EXPECT_EQ(view.Left(), view.ScreenWidth() / 2 - view.Width() / 2);
    EXPECT_EQ(view.GridCols(), 8);
    EXPECT_EQ(view.GridRows(), 30);
    EXPECT_EQ(view.GridFixedRows(), 1);
    EXPECT_EQ(view.GridFixedCols(), 1);
    const int widths[] = {1, 1200, 1200, 2700, 14535 - 9890, 1800, 1300, 1300};
    for (int col = 0; col < 8; ++col)
        EXPECT_EQ(view.GridColWidth(col), widths[col]) << col;
    for (int col = 1; col <= 5; ++col)
        EXPECT_EQ(view.GridColAlignment(col), flexAlignLeftCenter);
    EXPECT_EQ(view.GridText(0, 1), QStringLiteral("     ลำดับ"));
    EXPECT_EQ(view.GridText(0, 4), QStringLiteral("                                   รายการ"));
    EXPECT_EQ(view.GridText(0, 7), QStringLiteral("   ราคาใหม่"));
    EXPECT_EQ(view.Value(Control::optAccess), 1);
    EXPECT_EQ(view.Value(Control::chkComType), 1);
    EXPECT_EQ(view.Value(Control::chkLikelAt), 0);
}

}  // namespace
