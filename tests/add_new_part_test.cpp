// Adding staged parts: the new rows of every schema version read back by column name, the
// statements of one staged row, and what a failing row leaves behind.
#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>

#include "base/Error.h"
#include "schema/Currency.h"
#include "schema/Versions.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

// What each version's new rows carry, as the layouts of the shop's application define them.
struct VersionCase {
    // The version's text, matched in order against SupportedVersions by EveryVersionIsDispatched.
    const char* version;
    bool findLookup;    // looked up by find number; the find number is the compact number
    bool findTexts;     // EFind/TFind instead of the Thai key
    bool priceOne;      // Price1/Sale1
    bool altSale;       // six-column alternate-price rows
    bool importStar;    // the replacement row leaves Import empty
    bool brandAndFull;  // BrandID and the full number are written
    bool secondNumber;  // the number is written twice
    // OwnFlag and PriceDiffers are read back; stamp means DateStamp is read back.
    bool ownAndDiffers;
    bool stamp;
};

// One entry per supported version, in the order SupportedVersions returns them, since the
// comparison below is of ordered lists.
const VersionCase kVersions[] = {
    {"V.31", false, false, false, false, true, true, false, false, false},
    {"V.32", false, false, false, false, true, true, false, false, false},
    {"V.33", false, false, false, false, false, true, false, false, false},
    {"V.34", false, false, false, false, false, true, false, true, false},
    {"V.41", false, false, false, false, true, true, false, false, false},
    {"V.42", false, false, false, false, false, true, false, false, false},
    {"V.43", false, false, false, false, false, true, false, false, false},
    {"V.45", false, false, false, false, false, true, false, false, false},
    {"V.46 (Bar)", false, false, false, false, false, true, false, false, true},
    {"V.51", false, false, false, false, true, true, false, false, false},
    {"V.61", false, false, false, false, true, true, false, false, false},
    {"P.42", false, false, false, false, true, true, false, false, false},
    {"P.43", false, false, false, false, false, true, false, false, false},
    {"P.44 (Bar)", false, false, false, false, true, true, false, false, false},
    {"P.45 (Bar)", true, false, true, false, false, true, true, false, false},
    {"P.46 (Bar)", false, false, false, false, false, true, false, false, false},
    {"P.47001 (Bar)", false, false, false, false, false, true, false, false, false},
    {"P.48 (Bar)", true, false, false, false, false, true, true, false, false},
    {"P.49 (Bar)", true, false, false, true, false, false, true, false, false},
    {"P.52", false, true, false, false, false, true, false, false, false},
    {"P.61 (Bar)", false, false, false, false, false, true, false, false, false},
    {"P.62 (Bar)", false, false, false, false, false, true, false, false, false},
    {"P.64 (Bar)", true, true, false, false, false, false, false, false, false},
    {"P.65 (Bar)", true, true, false, false, false, false, false, false, false},
    {"D.47 (Bar)", false, false, false, false, false, true, false, false, false},
};

class NewRowsByVersion : public ::testing::TestWithParam<VersionCase> {};

// With 20 demo parts the staged row's own, replacement and alternate numbers become parts 21, 22
// and 23, each with its Alt5 row and all grouped together in AltG5.
TEST_P(NewRowsByVersion, OwnReplacementAndAlternateRows) {
    const VersionCase& c = GetParam();
    Workspace workspace;
    demo::DemoOptions options;
    options.dir = workspace.Path("");
    options.version = c.version;
    options.parts = 20;
    options.rows = 0;
    demo::WriteDemo(options);
    // Kind K, number "12-34 5", price 100 and sale 90, as the expected rows below show;
    // replacement L RP-1 and alternate M AL 2 follow.
    demo::ListRecord staged = ListRow("K", "12-34 5", "100", "90");
    staged.lKind = "L";
    staged.lAtNO = "RP-1";
    staged.aKind = "M";
    staged.altNO = "AL 2";
    staged.eName = "ENAME";
    staged.tName = QStringLiteral("เกียร์");
    {
        // The staged row as stored under brand 5, in the table's column order; the Thai name is
        // bound through arg().
        const QString sql = QString(
                                "INSERT INTO PriceList VALUES (5, '12-34 5', 'K', 'RP-1', 'L', "
                                "'AL 2', 'M', 'ENAME', '%1', 'MIRA', 'Y', 100, 90)")
                                .arg(staged.tName);
        Exec(workspace.product(), sql);
    }
    FormFixture fixture(workspace);
    // A fixed day makes DateStamp predictable: 25690310 is the Buddhist-era year 2569 (2026 +
    // 543), then month and day.
    fixture.form.today = [] { return QDate(2026, 3, 10); };
    fixture.Open();
    // The argument reappears in the progress text, which is checked at the end for "_7  ".
    fixture.rowByRow().AddNewPart(7);
    // The connection is closed before the file is read back by separate queries.
    fixture.form.cnData->Close();

    const QString product = workspace.product();
    const QString price = c.priceOne ? "Price1" : "Price";
    const QString sale = c.priceOne ? "Sale1" : "Sale";
    struct Slot {
        int id;
        QString kind, number, find, rKind, rNumber, import, full;
        int ownFlag, altFlag;
    };
    // Find numbers are the numbers without blanks and dashes ("12-34 5" gives "12345", "RP-1"
    // gives "RP1"); the full number is kind, dash, number; only the alternate row has the
    // alternate flag.
    const Slot expectedSlots[] = {
        {21, "K", "12-34 5", "12345", "L", "RP-1", "Y", "K-12-34 5", 1, 0},
        {22, "L", "RP-1", "RP1", "", "", c.importStar ? "" : "Y", "L-RP-1", 0, 0},
        {23, "M", "AL 2", "AL2", "", "", "Y", "M-AL 2", 0, 1},
    };
    for (const Slot& slot : expectedSlots) {
        SCOPED_TRACE(slot.number.toStdString());
        const QString where = " FROM Pta5 WHERE PartID = " + QString::number(slot.id);
        QStringList columns{"Kind",  "PartNO", "FPartNO", "lKind", "lAtNO", "EName",
                            "TName", "Model",  "Import",  price,   sale};
        // FPartNO is only filled for versions looked up by find number.
        QStringList expected{slot.kind,
                             slot.number,
                             c.findLookup ? slot.find : "",
                             slot.rKind,
                             slot.rNumber,
                             "ENAME",
                             QStringLiteral("เกียร์"),
                             "MIRA",
                             slot.import,
                             "100",
                             "90"};
        if (c.findTexts) {
            columns << "EFind"
                    << "TFind";
            // EFind and TFind join the name and the model with two blanks.
            expected << "ENAME  MIRA" << QStringLiteral("เกียร์  MIRA");
        } else {
            columns << "IndTName";
            // IndTName holds the Thai name with its leading vowel moved after the consonant that
            // follows it.
            expected << QStringLiteral("กเียร์");
        }
        if (c.brandAndFull) {
            columns << "BrandID"
                    << "FullNO";
            // BrandID is the staged rows' brand, 5.
            expected << "5" << slot.full;
        }
        if (c.secondNumber) {
            columns << "PartNO2";
            expected << slot.number;
        }
        if (c.ownAndDiffers) {
            columns << "OwnFlag"
                    << "PriceDiffers";
            // PriceDiffers is 1 on every one of the three rows.
            expected << QString::number(slot.ownFlag) << "1";
        }
        if (c.stamp) {
            columns << "DateStamp";
            expected << "25690310";
        }
        if (c.altSale) {
            columns << "AltFlag";
            expected << QString::number(slot.altFlag);
        }
        columns << "UpRec";
        expected << "0";
        // All checked columns of one part, joined by "|", must match a single row; the failure
        // message names the columns.
        EXPECT_EQ(Rows(product, "SELECT " + columns.join(", ") + where),
                  QStringList({expected.join("|")}))
            << columns.join(", ").toStdString();
        // Each part has an Alt5 row keyed by its own PartID with price 100; the six-column layout
        // adds alternate flag 1 and the sale 90.
        const QString altColumns = c.altSale ? "AltID, AltFlag, Kind, PartNO, APrice, ASale"
                                             : "AltID, Kind, PartNO, APrice";
        const QString altExpected = QString::number(slot.id) + (c.altSale ? "|1|" : "|") +
                                    slot.kind + "|" + slot.number + "|100" +
                                    (c.altSale ? "|90" : "");
        EXPECT_EQ(Rows(product, "SELECT " + altColumns +
                                    " FROM Alt5 WHERE AltID = " + QString::number(slot.id)),
                  QStringList({altExpected}));
    }
    // P.45 writes the amounts to Price1 and Sale1 and leaves Price and Sale at 0.
    if (QString(c.version) == "P.45 (Bar)") {
        EXPECT_EQ(Rows(product, "SELECT Price, Sale FROM Pta5 WHERE PartID = 21"),
                  QStringList({"0|0"}));
    }
    // The three parts are grouped pairwise in both directions: 3 × 2 = 6 rows, none for the
    // placeholder.
    EXPECT_EQ(
        Rows(product, "SELECT PartID, AltID FROM AltG5 WHERE PartID > 20 ORDER BY PartID, AltID"),
        QStringList({"21|22", "21|23", "22|21", "22|23", "23|21", "23|22"}));
    // The staged row is consumed.
    EXPECT_EQ(Value(product, "SELECT count(*) FROM PriceList WHERE BrandID = 5").toInt(), 0);
    // After the placeholder repair exactly one Alt5 row has AltID 0, and AltG5 has none with
    // PartID 0.
    EXPECT_EQ(Value(product, "SELECT count(*) FROM Alt5 WHERE AltID = 0").toInt(), 1);
    EXPECT_EQ(Value(product, "SELECT count(*) FROM AltG5 WHERE PartID = 0").toInt(), 0);
    // The counter advanced by the three new parts, from 20 to 23.
    EXPECT_EQ(Value(product, "SELECT LastID FROM LastID WHERE NameID = 'Pta5'").toInt(), 23);
    EXPECT_EQ(fixture.view.progress.filter("_7  ").size(), 1);
}

INSTANTIATE_TEST_SUITE_P(AllVersions, NewRowsByVersion, ::testing::ValuesIn(kVersions),
                         [](const auto& info) {
                             QString name = info.param.version;
                             name.remove(QRegularExpression("[^A-Za-z0-9]"));
                             return name.toStdString();
                         });

TEST(AddNewPart, EveryVersionIsDispatched) {
    // The table of cases above holds every supported version exactly once.
    QStringList listed;
    for (const VersionCase& c : kVersions)
        listed << c.version;
    QStringList supported;
    for (const schema::VersionInfo& info : schema::SupportedVersions())
        supported << info.text;
    EXPECT_EQ(listed, supported);
}

class AddNewPartTest : public ::testing::Test {
  protected:
    // The counter starts at 50, so new parts get 51 onward; a brand-1 row "OTHER" is staged too
    // and must survive. The block ends the writer before the form opens the file.
    void Make(const char* version, const std::vector<demo::ListRecord>& staged,
              const std::vector<demo::PartRecord>& parts = {}) {
        {
            demo::ProductWriter product(workspace.product(), version);
            for (const demo::PartRecord& part : parts)
                product.AddPart(part);
            product.SetCounter("Pta5", 50);
            for (const demo::ListRecord& row : staged)
                product.AddStaged(5, row);
            product.AddStaged(1, ListRow("", "OTHER"));
        }
        demo::WritePriceList(workspace.priceList(), {});
        fixture = std::make_unique<FormFixture>(workspace);
        fixture->Open();
    }
    QStringList PartRows() {
        return Rows(workspace.product(), "SELECT PartID, Kind, PartNO FROM Pta5 ORDER BY PartID");
    }
    Workspace workspace;
    std::unique_ptr<FormFixture> fixture;
};

// With nothing staged the run only reads the staged numbers and rows, then deletes and reinserts
// the AltID 0 placeholder.
TEST_F(AddNewPartTest, NothingStagedRunsOnlyTheQueriesAndThePlaceholderRepair) {
    Make("P.49 (Bar)", {});
    StatementRecorder recorder;
    fixture->rowByRow().AddNewPart(3);
    EXPECT_EQ(recorder.On("cnData"),
              QStringList({"Select PartNO From PriceList Where BrandID = 5",
                           "Select Kind, PartNO, lKind, lAtNO, AKind, AltNO, EName, TName, Model, "
                           "Import, Price, Sale From PriceList Where BrandID = 5 Order By PartNO",
                           "Delete From AltG5 Where PartID = 0", "Delete From Alt5 Where AltID = 0",
                           "Insert Into Alt5 Values( 0, 0, '', '', 0, 0 )"}));
}

TEST_F(AddNewPartTest, OneOwnNumberInOneTransaction) {
    Make("V.31", {ListRow("", "77", "12.5", "12.5")});
    StatementRecorder recorder(true);
    fixture->rowByRow().AddNewPart(0);
    QStringList sent = recorder.On("cnData");
    ASSERT_GE(sent.size(), 12);
    // After the first two statements: look for an existing part, then for an old identifier, read
    // the counter and raise it only where it still holds 50, write the part, its Alt5 and AltG5
    // rows, delete the staged row and read the staged rows again.
    EXPECT_EQ(
        sent.mid(2, 9),
        QStringList({"Select PartID From Pta5 Where PartNO = '77'",
                     "Select OldID From OldID Where NameID = 'Pta5' Order By OldID",
                     "Select NameID, LastID From LastID Where NameID = 'Pta5'",
                     "Update LastID Set LastID = 51 Where NameID = 'Pta5' And LastID = 50",
                     QStringLiteral("Insert Into Pta5 Values( 0, 51, '', '', '77', '', '', '', "
                                    "'NAME 77', 'ชื่อหใม่', 'ชื่อใหม่', '', 'MIRA', '', 'Y', '', "
                                    "12.5, 0, 12.5, 0, True, False, '', 0, 0, 0, 0, 0, 5, 0, 0, "
                                    "'77', 0, 0, 0, 0, 0, 0, 0 )"),
                     "Insert Into Alt5 Values( 51, '', '77', 12.5 )",
                     "Insert Into AltG5 Values( 0, 51, 0 )",
                     "Delete From PriceList Where BrandID = 5 And PartNO = '77'",
                     "Select Kind, PartNO, lKind, lAtNO, AKind, AltNO, EName, TName, Model, "
                     "Import, Price, Sale From PriceList Where BrandID = 5 Order By PartNO"}));
    // The row's statements run in one transaction, begun and committed once.
    EXPECT_EQ(recorder.events.filter("Trans"),
              QStringList({"cnData: BeginTrans", "cnData: CommitTrans"}));
    EXPECT_TRUE(
        fixture->view.progress.contains(QStringLiteral("กำลังเพิ่มข้อมูลใหม่  DAIHATSU_0  100 %")));
    // The number box ends showing the last part's number, Thai name and model.
    EXPECT_EQ(fixture->view.Text(Control::txtPartNO), QStringLiteral("77 - ชื่อใหม่   MIRA"));
}

// Where the replacement equals the alternate (B 2) one part is written; the second row's
// replacement B 4 and alternate C 4 differ by kind and give parts 54 and 55.
TEST_F(AddNewPartTest, ReplacementEqualToAlternateIsInsertedOnce) {
    demo::ListRecord row = ListRow("A", "1");
    row.lKind = row.aKind = "B";
    row.lAtNO = row.altNO = "2";
    demo::ListRecord otherKind = ListRow("A", "3");
    otherKind.lKind = "B";
    otherKind.lAtNO = "4";
    otherKind.aKind = "C";
    otherKind.altNO = "4";
    Make("V.31", {row, otherKind});
    fixture->rowByRow().AddNewPart(1);
    fixture->form.cnData->Close();
    // Looked up by kind and number, a different alternate kind code makes a row of its own.
    EXPECT_EQ(PartRows(), QStringList({"51|A|1", "52|B|2", "53|A|3", "54|B|4", "55|C|4"}));
    // 51 and 52 form a pair; 53, 54 and 55 are each grouped with the other two.
    EXPECT_EQ(
        Rows(workspace.product(), "SELECT PartID, AltID FROM AltG5 ORDER BY PartID, AltID"),
        QStringList({"51|52", "52|51", "53|54", "53|55", "54|53", "54|55", "55|53", "55|54"}));
}

// Part 7 already has number 1: no second row is written, its price stays 100, and the replacement
// 2 becomes part 51, grouped with 7.
TEST_F(AddNewPartTest, ExistingOwnNumberStillGetsItsGroup) {
    demo::ListRecord row = ListRow("", "1");
    row.lAtNO = "2";
    Make("V.31", {row}, {Part(7, "", "1")});
    fixture->rowByRow().AddNewPart(1);
    fixture->form.cnData->Close();
    EXPECT_EQ(PartRows(), QStringList({"7||1", "51||2"}));
    EXPECT_EQ(Rows(workspace.product(), "SELECT PartID, AltID FROM AltG5 ORDER BY PartID"),
              QStringList({"7|51", "51|7"}));
    EXPECT_EQ(Rows(workspace.product(), "SELECT Price FROM Pta5 WHERE PartID = 7"),
              QStringList({"100"}));
}

// Two staged rows with number 5 and no kind give one part, and one delete by number removes both;
// the brand-1 row stays.
TEST_F(AddNewPartTest, SameNumberWithoutKindIsConsumedByOneDelete) {
    demo::ListRecord first = ListRow("", "5", "1", "1");
    demo::ListRecord second = ListRow("", "5", "2", "2");
    demo::ListRecord noThai = ListRow("", "6");
    noThai.tName = "";
    Make("V.31", {first, second, noThai});
    fixture->rowByRow().AddNewPart(1);
    fixture->form.cnData->Close();
    EXPECT_EQ(PartRows(), QStringList({"51||5", "52||6"}));
    // Without a Thai name, the English name fills both TName and IndTName.
    EXPECT_EQ(Rows(workspace.product(), "SELECT TName, IndTName FROM Pta5 WHERE PartID = 52"),
              QStringList({"NAME 6|NAME 6"}));
    EXPECT_EQ(Rows(workspace.product(), "SELECT BrandID, PartNO FROM PriceList"),
              QStringList({"1|OTHER"}));
}

// The delete matches the number and kind as stored, with their blanks, so the staged row is
// removed although the part is written as "8".
TEST_F(AddNewPartTest, StagedRowWithBlanksAroundItsNumberIsRemovedAsStored) {
    Make("V.31", {ListRow("", "8")});
    Exec(workspace.product(),
         "UPDATE PriceList SET PartNO = '  8  ', Kind = ' ' WHERE BrandID = 5");
    fixture->rowByRow().AddNewPart(1);
    fixture->form.cnData->Close();
    EXPECT_EQ(PartRows(), QStringList({"51||8"}));
    EXPECT_EQ(
        Value(workspace.product(), "SELECT count(*) FROM PriceList WHERE BrandID = 5").toInt(), 0);
}

// The trigger refuses part 3, so the second row fails after its own part and the counter were
// written; that row is undone and stays staged, while the first row's part 51 and counter 51
// remain.
TEST_F(AddNewPartTest, AFailingRowLeavesNoTraceAndStaysStaged) {
    demo::ListRecord good = ListRow("", "1");
    demo::ListRecord bad = ListRow("", "2");
    bad.lAtNO = "3";
    Make("V.31", {good, bad});
    // The replacement's part row cannot be written: the row fails after its own part row and the
    // counter were written.
    Exec(workspace.product(),
         "CREATE TRIGGER refuse BEFORE INSERT ON Pta5 WHEN NEW.PartNO = '3' BEGIN "
         "SELECT RAISE(ABORT, 'no room for part 3'); END");
    EXPECT_THROW(fixture->rowByRow().AddNewPart(1), VelthornError);
    // AddNewPart threw, yet no transaction is left open.
    EXPECT_FALSE(fixture->form.cnData->InTransaction());  // the row undid itself
    fixture->form.cnData->CommitBatch();
    EXPECT_EQ(PartRows(), QStringList({"51||1"}));
    EXPECT_EQ(Rows(workspace.product(), "SELECT AltID FROM Alt5 WHERE AltID > 0"),
              QStringList({"51"}));
    EXPECT_EQ(Value(workspace.product(), "SELECT LastID FROM LastID WHERE NameID = 'Pta5'").toInt(),
              51);
    EXPECT_EQ(Rows(workspace.product(), "SELECT PartNO FROM PriceList WHERE BrandID = 5"),
              QStringList({"2"}));
}

// At the largest int the counter has no next value: the error names the series, nothing is written
// to Pta5, and the staged row stays.
TEST_F(AddNewPartTest, NoIdentifierMeansNoRowAndAClearError) {
    Make("V.31", {ListRow("", "1")});
    Exec(workspace.product(), "UPDATE LastID SET LastID = 2147483647");
    try {
        fixture->rowByRow().AddNewPart(1);
        FAIL() << "a part was added without an identifier";
    } catch (const VelthornError& error) {
        EXPECT_TRUE(error.message().contains("series Pta5")) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains("no next value")) << error.message().toStdString();
    }
    EXPECT_FALSE(fixture->form.cnData->InTransaction());  // the row undid itself
    fixture->form.cnData->CommitBatch();
    EXPECT_EQ(Value(workspace.product(), "SELECT count(*) FROM Pta5").toInt(), 0);
    EXPECT_EQ(Rows(workspace.product(), "SELECT PartNO FROM PriceList WHERE BrandID = 5"),
              QStringList({"1"}));
}

}  // namespace
