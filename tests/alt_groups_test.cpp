// Alternate-number groups and factory links: one part's group, and every group of the brand.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

// Fixture with a product of five parts, 10 to 50, and factories 7 and 8, an empty price list, and
// the form opened on both.
class AltGroupsTest : public ::testing::Test {
  protected:
    // The braces end the product writer's lifetime before the price list is written and the form
    // opens the product file.
    void SetUp() override {
        {
            demo::ProductWriter product(workspace.product(), "V.31");
            for (int id : {10, 20, 30, 40, 50})
                product.AddPart(Part(id, "", QString::number(id)));
            product.AddFactory(7, "F7");
            product.AddFactory(8, "F8");
        }
        demo::WritePriceList(workspace.priceList(), {});
        fixture = std::make_unique<FormFixture>(workspace);
        fixture->Open();
    }
    // Runs one copy inside its own transaction and then commits the batch, so the Groups and
    // Factories queries see the written rows; a nonzero result fails the test.
    void Copy(int32_t own, int32_t replacement, int32_t alternate) {
        fixture->form.cnData->BeginTrans();
        EXPECT_EQ(fixture->rowByRow().CopyAltAndFactory(own, replacement, alternate), 0);
        fixture->form.cnData->CommitTrans();
        fixture->form.cnData->CommitBatch();
    }
    // Rows come back as "PartID|AltID", sorted, so a comparison does not depend on write order.
    QStringList Groups() {
        return Rows(workspace.product(), "SELECT PartID, AltID FROM AltG5 ORDER BY PartID, AltID");
    }
    QStringList Factories() {
        return Rows(workspace.product(), "SELECT PartID, FacID FROM FacD5 ORDER BY PartID, FacID");
    }
    Workspace workspace;
    std::unique_ptr<FormFixture> fixture;
};

TEST_F(AltGroupsTest, TwoNewPartsBecomeAGroupWithoutFactories) {
    Copy(10, 20, 0);
    EXPECT_EQ(Groups(), QStringList({"10|20", "20|10"}));
    EXPECT_TRUE(Factories().isEmpty());
    Exec(workspace.product(), "DELETE FROM AltG5");
    // An alternate equal to the replacement still yields only the pair of rows; the list of group
    // members keeps 10 and 20 and leaves zeros in the two unused places.
    Copy(10, 20, 20);  // the repeat is dropped first
    EXPECT_EQ(Groups(), QStringList({"10|20", "20|10"}));
    EXPECT_EQ(fixture->rowByRow().lngAltPartID, (std::vector<int32_t>{10, 20, 0, 0}));
}

// Part 10 already shares a group with 30, and 30 also points at 40, which points at 50.
TEST_F(AltGroupsTest, ExistingMembersAndFactoriesAreShared) {
    Exec(workspace.product(),
         "INSERT INTO AltG5 VALUES (0, 10, 30), (0, 30, 10), (0, 30, 40), (0, 40, 50)");
    Exec(workspace.product(), "INSERT INTO FacD5 VALUES (0, 10, 7), (0, 10, 7), (0, 30, 8)");
    // Copying 10 to 20 puts 20 into the group {10, 30}: 30's row to 40 is replaced, while 40|50
    // stays untouched. The factories of 10 (7, stored twice) become each member's single link, so
    // 30 loses 8.
    Copy(10, 20, 0);
    EXPECT_EQ(Groups(),
              QStringList({"10|20", "10|30", "20|10", "20|30", "30|10", "30|20", "40|50"}));
    EXPECT_EQ(Factories(), QStringList({"10|7", "20|7", "30|7"}));
}

TEST_F(AltGroupsTest, AnAlternateThatNoLongerExistsIsDropped) {
    // Part 99 is none of the five parts, so its row does not carry into the new group.
    Exec(workspace.product(), "INSERT INTO AltG5 VALUES (0, 10, 99)");
    Copy(10, 20, 0);
    EXPECT_EQ(Groups(), QStringList({"10|20", "20|10"}));
}

// Brand 0 makes both open calls return 0 without sending any statement.
TEST_F(AltGroupsTest, NoBrandNoQuery) {
    StatementRecorder recorder;
    EXPECT_EQ(fixture->rowByRow().OpenAltGroup(0, 10), 0);
    EXPECT_EQ(fixture->rowByRow().OpenFactoryLinks(0, 10), 0);
    EXPECT_TRUE(recorder.statements.isEmpty());
}

TEST_F(AltGroupsTest, MissingTablesMeanNoGroupAndNoFactories) {
    // With the Fac table gone, opening factory links still returns 0 and leaves the recordset
    // closed, and the copy still links the two parts.
    Exec(workspace.product(), "DROP TABLE Fac");
    EXPECT_EQ(fixture->rowByRow().OpenFactoryLinks(5, 10), 0);
    EXPECT_EQ(fixture->form.rsData->State(), sql::adStateClosed);
    Copy(10, 20, 0);
    EXPECT_EQ(Groups(), QStringList({"10|20", "20|10"}));
}

TEST_F(AltGroupsTest, RebuildWritesEveryGroupOnceAndEmptiesTheWorkList) {
    Exec(workspace.product(),
         "INSERT INTO AltG5 VALUES (0, 10, 20), (0, 20, 10), (0, 30, 40), (0, 0, 7)");
    Exec(workspace.product(), "INSERT INTO FacD5 VALUES (0, 30, 8), (0, 30, 8)");
    // Another program left work-list entries that are not identifiers.
    Exec(workspace.product(), "INSERT INTO AltGX VALUES (0), (-3), (NULL)");
    fixture->view.SetValue(Control::chkLikelAt, 1);
    StatementRecorder recorder(true);
    fixture->rowByRow().RebuildAltGroups();
    fixture->form.cnData->CommitBatch();
    // The row for part 0 is deleted, 50 gets a row with no alternate, 40 joins 30's group, and
    // 30's duplicate factory 8 is written once for each member.
    EXPECT_EQ(Groups(), QStringList({"10|20", "20|10", "30|40", "40|30", "50|0"}));
    EXPECT_EQ(Factories(), QStringList({"30|8", "40|8"}));
    EXPECT_EQ(Value(workspace.product(), "SELECT count(*) FROM AltGX").toInt(), 0);
    // One transaction per group: {10, 20}, {30, 40} and 50 alone.
    EXPECT_EQ(recorder.events.filter("BeginTrans").size(), 3);
    EXPECT_EQ(fixture->view.progress,
              QStringList({QStringLiteral("จัดระเบียบเบอร์แทนใหม่  DAIHATSU")}));
    EXPECT_EQ(recorder.On("cnData").mid(0, 3),
              QStringList({"Delete From AltGX", "Delete From AltG5 Where PartID = 0",
                           "Insert Into AltGX(PartID) Select PartID From Pta5"}));
}

}  // namespace
