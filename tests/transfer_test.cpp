// The two transfer passes over a small list: what reaches the product database, in which order,
// and what the progress line shows.
#include <gtest/gtest.h>

#include "base/Error.h"
#include "schema/Currency.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

// Product writes parts 11 to 14 with part numbers 100 to 400, only part 11 with kind "A", plus a
// staged row under brand 1 that the transfers must leave alone.
class TransferTest : public ::testing::Test {
  protected:
    void Product(const char* version = "V.31") {
        demo::ProductWriter product(workspace.product(), version);
        product.AddPart(Part(11, "A", "100"));
        product.AddPart(Part(12, "", "200"));
        product.AddPart(Part(13, "", "300"));
        product.AddPart(Part(14, "", "400"));
        demo::ListRecord other = ListRow("", "OTHER-1");
        product.AddStaged(1, other);
    }
    void Open() {
        fixture = std::make_unique<FormFixture>(workspace);
        fixture->Open();
    }
    // Closing both connections settles the open batch, so the Rows checks that follow see what the
    // pass wrote.
    void Close() {
        fixture->form.cnData->Close();
        fixture->form.cnPriceList->Close();
    }
    // Only the part lookups on cnData are kept, picked by their statement prefix.
    QStringList Lookups(const StatementRecorder& recorder) {
        return recorder.On("cnData").filter("Select UpRec, PartID");
    }
    Workspace workspace;
    std::unique_ptr<FormFixture> fixture;
};

TEST_F(TransferTest, ChunksInIndexOrderWithTheirProgress) {
    Product();
    // Chunks are written out of order, 3, 1, 2, with chunk 2 empty, yet the pass reads them by
    // count: 1, 2, 3.
    demo::WritePriceListChunks(
        workspace.priceList(),
        {{3, {ListRow("", "300", "30", "3")}},
         {1, {ListRow("A", "100", "10", "1"), ListRow("", "200", "20", "2")}},
         {2, {}}});
    Open();
    StatementRecorder recorder;
    fixture->rowByRow().TransferPriceList();
    EXPECT_EQ(recorder.On("cnPriceList"),
              QStringList({"Select Count From PriceList_Count Order By Count",
                           "Select Kind, PartNO, lKind, lAtNO, AKind, AltNO, EName, TName, Model, "
                           "Import, Price, Sale From PriceList_1 Order By PartNO",
                           "Select Kind, PartNO, lKind, lAtNO, AKind, AltNO, EName, TName, Model, "
                           "Import, Price, Sale From PriceList_2 Order By PartNO",
                           "Select Kind, PartNO, lKind, lAtNO, AKind, AltNO, EName, TName, Model, "
                           "Import, Price, Sale From PriceList_3 Order By PartNO"}));
    // The staging table is cleared for the brand before every chunk, the empty one included.
    EXPECT_EQ(recorder.On("cnData").filter("Delete From PriceList Where BrandID = 5").size(), 3);
    const QString adding = QStringLiteral("กำลังเพิ่มข้อมูลใหม่  DAIHATSU  100 %");
    // Chunk 1 has two rows and shows 50 % then 100 %; empty chunk 2 shows no price line but still
    // an adding line; chunk 3's single row goes straight to 100 %: seven lines in all.
    EXPECT_EQ(fixture->view.progress,
              QStringList({QStringLiteral("กำลังย้ายข้อมูล  DAIHATSU"),
                           QStringLiteral("กำลังเปลี่ยนราคา  DAIHATSU_1  50 %"),
                           QStringLiteral("กำลังเปลี่ยนราคา  DAIHATSU_1  100 %"), adding, adding,
                           QStringLiteral("กำลังเปลี่ยนราคา  DAIHATSU_3  100 %"), adding}));
    // The part-number box ends on the last row handled, part 300, with its name and model.
    EXPECT_EQ(fixture->view.Text(Control::txtPartNO), QStringLiteral("300 - ชื่อใหม่   MIRA"));
    EXPECT_EQ(fixture->rowByRow().lngChunkCount, 3);
    // The chunk numbers are kept in order, followed by a 0, four entries for three chunks.
    EXPECT_EQ(fixture->rowByRow().intChunk, (std::vector<int16_t>{1, 2, 3, 0}));
    Close();
    // Parts 11 to 13 take price and sale from their rows; part 14 is in no chunk and keeps the
    // values written by Product.
    EXPECT_EQ(Rows(workspace.product(), "SELECT PartID, Price, Sale FROM Pta5 ORDER BY PartID"),
              QStringList({"11|10|1", "12|20|2", "13|30|3", "14|100|90"}));
}

TEST_F(TransferTest, TextsAreTrimmedAndSaleZeroTakesThePrice) {
    Product("P.64 (Bar)");
    // The padded kind "  A " still matches part 11 once trimmed, and its sale of 0 is replaced by
    // the price, 55.5.
    demo::ListRecord padded = ListRow("  A ", "  100  ", "55.5", "0");
    padded.eName = "  BRAKE  ";
    padded.tName = QStringLiteral(" ผ้าเบรค ");
    padded.model = " MIRA ";
    padded.import = " Y ";
    demo::WritePriceListChunks(workspace.priceList(), {{1, {padded}}});
    Open();
    fixture->rowByRow().TransferPriceList();
    // The part-number box joins the trimmed kind and number with a dash.
    EXPECT_EQ(fixture->view.Text(Control::txtPartNO), QStringLiteral("A-100 - ผ้าเบรค   MIRA"));
    Close();
    // EFind and TFind each join the trimmed name and model with two spaces.
    EXPECT_EQ(
        Rows(workspace.product(),
             "SELECT EName, EFind, TName, TFind, Model, Import, Price, Sale FROM Pta5 WHERE PartID "
             "= 11"),
        QStringList({QStringLiteral("BRAKE|BRAKE  MIRA|ผ้าเบรค|ผ้าเบรค  MIRA|MIRA|Y|55.5|55.5")}));
    for (const char* table : {"MovementStock", "SPG"}) {
        EXPECT_EQ(Rows(workspace.product(),
                       QString("SELECT EName, TName, Model FROM %1 WHERE PartID = 11").arg(table)),
                  QStringList({QStringLiteral("BRAKE|ผ้าเบรค|MIRA")}))
            << table;
    }
    for (const char* table : {"Price", "Sale"}) {
        EXPECT_EQ(Rows(workspace.product(),
                       QString("SELECT TName, Model FROM %1 WHERE PartID = 11").arg(table)),
                  QStringList({QStringLiteral("ผ้าเบรค|MIRA")}))
            << table;
    }
    // The part's alternate entry and its SPG row take the price as well.
    EXPECT_EQ(Rows(workspace.product(), "SELECT APrice FROM Alt5 WHERE AltID = 11"),
              QStringList({"55.5"}));
    EXPECT_EQ(Rows(workspace.product(), "SELECT Price FROM SPG WHERE PartID = 11"),
              QStringList({"55.5"}));
    // Another brand's staged rows are never touched.
    EXPECT_EQ(Rows(workspace.product(), "SELECT BrandID, PartNO FROM PriceList"),
              QStringList({"1|OTHER-1"}));
}

// Part 11 names 200 as its replacement and 300 as its alternate; both are looked up by number
// alone, since their kinds are empty, and take the row's price 70 and sale 60.
TEST_F(TransferTest, ReplacementAndAlternateTakeTheRowsNamesAndPrices) {
    Product();
    demo::ListRecord both = ListRow("A", "100", "70", "60");
    both.lKind = "";
    both.lAtNO = "200";
    both.aKind = "";
    both.altNO = "300";
    demo::ListRecord self = ListRow("", "400", "40", "40");
    self.lAtNO = "400";  // equal to its own number: no call for it
    self.altNO = "";
    demo::WritePriceListChunks(workspace.priceList(), {{1, {both, self}}});
    Open();
    StatementRecorder recorder;
    fixture->rowByRow().TransferPriceList();
    // Only row "100" has a kind, so only its lookup adds a Kind condition; row "400" names itself
    // as replacement, which brings no second lookup.
    EXPECT_EQ(Lookups(recorder),
              QStringList({"Select UpRec, PartID From Pta5 Where Kind = 'A' And PartNO = '100'",
                           "Select UpRec, PartID From Pta5 Where PartNO = '200'",
                           "Select UpRec, PartID From Pta5 Where PartNO = '300'",
                           "Select UpRec, PartID From Pta5 Where PartNO = '400'"}));
    Close();
    // Part 11 stores 200 as its replacement number, and part 14 stores its own number 400.
    EXPECT_EQ(
        Rows(workspace.product(), "SELECT PartID, lAtNO, Price, Sale FROM Pta5 ORDER BY PartID"),
        QStringList({"11|200|70|60", "12||70|60", "13||70|60", "14|400|40|40"}));
}

TEST_F(TransferTest, EmptyChunkIndexShowsItsStartAndDoesNothingElse) {
    Product();
    demo::WritePriceListChunks(workspace.priceList(), {});
    Open();
    StatementRecorder recorder;
    fixture->rowByRow().TransferPriceList();
    // With no chunks, nothing at all is sent to the product database.
    EXPECT_TRUE(recorder.On("cnData").isEmpty());
    EXPECT_EQ(fixture->view.progress, QStringList({QStringLiteral("กำลังย้ายข้อมูล  DAIHATSU")}));
}

TEST_F(TransferTest, SecondPassTakesSaleAsListedWithoutReplacementOrAlternate) {
    Product();
    demo::WritePriceListChunks(workspace.priceList(), {});
    Open();
    // The row is added after Open, straight into PriceListAll, which the second pass reads in one
    // go.
    Exec(workspace.priceList(),
         QStringLiteral("INSERT INTO PriceListAll VALUES ('', '200', '200', '200', '', '300', '', "
                        "'400', 'E', 'ไทย', 'M', 'Y', 77, 0)"));
    StatementRecorder recorder;
    fixture->rowByRow().TransferPriceListAll();
    // The pass selects only kind, number, names, import, price and sale, so the row's other
    // numbers bring no lookups beyond part 200's own.
    EXPECT_EQ(Lookups(recorder),
              QStringList({"Select UpRec, PartID From Pta5 Where PartNO = '200'"}));
    EXPECT_EQ(
        recorder.On("cnPriceList"),
        QStringList(
            {"Select Kind, PartNO, EName, TName, Model, Import, Price, Sale From PriceListAll"}));
    EXPECT_EQ(fixture->view.progress,
              QStringList({QStringLiteral("กำลังย้ายข้อมูล  DAIHATSU"),
                           QStringLiteral("กำลังเปลี่ยนราคา  DAIHATSU_All  100 %"),
                           QStringLiteral("กำลังเพิ่มข้อมูลใหม่  DAIHATSU  100 %")}));
    Close();
    // In this pass a listed sale of 0 stays 0, unlike the first pass, where 0 takes the price.
    EXPECT_EQ(Rows(workspace.product(), "SELECT Price, Sale FROM Pta5 WHERE PartID = 12"),
              QStringList({"77|0"}));
}

TEST_F(TransferTest, AFailingListRowLeavesNothingOfItselfAndKeepsEarlierRows) {
    Product();
    demo::ListRecord first = ListRow("A", "100", "10", "10");
    demo::ListRecord failing = ListRow("", "200", "20", "20");
    failing.altNO = "300";
    demo::WritePriceListChunks(workspace.priceList(), {{1, {first, failing}}});
    // Part 300 cannot be written: the alternate of the second row fails after its own number
    // was already updated.
    Exec(workspace.product(),
         "CREATE TRIGGER refuse BEFORE UPDATE ON Pta5 WHEN OLD.PartID = 13 BEGIN "
         "SELECT RAISE(ABORT, 'part 300 is locked'); END");
    Open();
    try {
        fixture->rowByRow().TransferPriceList();
        FAIL() << "the pass went on";
    } catch (const VelthornError& error) {
        EXPECT_TRUE(error.message().contains("part 300 is locked"))
            << error.message().toStdString();
    }
    // The failing row was undone on the error's way out; settling commits the rest.
    EXPECT_FALSE(fixture->form.cnData->InTransaction());  // the row undid itself
    // Committing the batch makes the first row's changes visible to the Rows reader.
    fixture->form.cnData->CommitBatch();
    // Part 11 carries the first row's price and name, while part 12 keeps its old price and name
    // because the failing row's update was undone.
    EXPECT_EQ(Rows(workspace.product(), "SELECT PartID, Price, EName FROM Pta5 ORDER BY PartID"),
              QStringList({"11|10|NAME 100", "12|100|OLD NAME 200", "13|100|OLD NAME 300",
                           "14|100|OLD NAME 400"}));
    EXPECT_EQ(Rows(workspace.product(), "SELECT EName FROM MovementStock WHERE PartID = 12"),
              QStringList({"OLD NAME 200"}));
}

}  // namespace
