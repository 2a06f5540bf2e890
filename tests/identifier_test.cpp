// Identifier allocation: the pool of released identifiers first, smallest first, then the counter.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

class NextIDTest : public ::testing::Test {
  protected:
    // The product is written in a scope of its own so its writer is gone before the fixture opens
    // the same file; the data connection is opened once here for every test.
    void SetUp() override {
        { demo::ProductWriter product(workspace.product(), "V.31"); }
        fixture = std::make_unique<FormFixture>(workspace);
        fixture->form.OpenDataConnection();
    }
    // Takes one identifier inside a transaction, then commits it and its batch, so Pool and
    // Counters, which query the product file apart from this connection, see the pool row taken or
    // the counter moved.
    int32_t Next(const QString& series) {
        fixture->form.cnData->BeginTrans();
        const int32_t id = fixture->rowByRow().NextID(series);
        fixture->form.cnData->CommitTrans();
        fixture->form.cnData->CommitBatch();
        return id;
    }
    QStringList Pool() {
        return Rows(workspace.product(), "SELECT NameID, OldID FROM OldID ORDER BY NameID, OldID");
    }
    QStringList Counters() {
        return Rows(workspace.product(), "SELECT NameID, LastID FROM LastID ORDER BY NameID");
    }
    Workspace workspace;
    std::unique_ptr<FormFixture> fixture;
};

// With no LastID row for the series, the first call creates one holding 1 and returns 1. The
// counter holds the last identifier handed out, so a counter set to 41 gives 42 and is left at 42.
TEST_F(NextIDTest, CounterIsCreatedAtOneThenCountsUp) {
    EXPECT_EQ(Next("Pta5"), 1);
    EXPECT_EQ(Counters(), QStringList({"Pta5|1"}));
    EXPECT_EQ(Next("Pta5"), 2);
    Exec(workspace.product(), "UPDATE LastID SET LastID = 41 WHERE NameID = 'Pta5'");
    EXPECT_EQ(Next("Pta5"), 42);
    EXPECT_EQ(Counters(), QStringList({"Pta5|42"}));
}

// The pool holds 17, 9 and 0 for Pta5. The 9 comes first as the smallest and its row goes, while
// Pta7's 3 is never taken for Pta5.
TEST_F(NextIDTest, PoolFirstSmallestFirstOtherSeriesUntouched) {
    Exec(workspace.product(), "INSERT INTO LastID VALUES ('Pta5', 41)");
    Exec(workspace.product(),
         "INSERT INTO OldID VALUES ('Pta5', 17), ('Pta5', 9), ('Pta7', 3), ('Pta5', 0)");
    EXPECT_EQ(Next("Pta5"), 9);
    EXPECT_EQ(Pool(), QStringList({"Pta5|0", "Pta5|17", "Pta7|3"}));
    EXPECT_EQ(Next("Pta5"), 17);
    // An identifier 0 in the pool is never handed out: the counter goes on instead.
    EXPECT_EQ(Next("Pta5"), 42);
    EXPECT_EQ(Pool(), QStringList({"Pta5|0", "Pta7|3"}));
    EXPECT_EQ(Counters(), QStringList({"Pta5|42"}));
}

// Both rows of 9 go with the one call. The next call finds the pool empty and, with no counter
// row, starts the counter at 1.
TEST_F(NextIDTest, ARepeatedPoolEntryIsHandedOutOnce) {
    Exec(workspace.product(), "INSERT INTO OldID VALUES ('Pta5', 9), ('Pta5', 9)");
    EXPECT_EQ(Next("Pta5"), 9);
    EXPECT_EQ(Next("Pta5"), 1);
}

// A counter at the largest int32_t value yields 0 and a failure message, and the stored counter
// stays as it was. One below the bound still hands out the bound itself once.
TEST_F(NextIDTest, CounterAtItsBoundIsRefused) {
    Exec(workspace.product(), "INSERT INTO LastID VALUES ('Pta5', 2147483647)");
    EXPECT_EQ(Next("Pta5"), 0);
    EXPECT_TRUE(fixture->rowByRow().nextIdFailure().contains("no next value"));
    EXPECT_EQ(Counters(), QStringList({"Pta5|2147483647"}));
    Exec(workspace.product(), "UPDATE LastID SET LastID = 2147483646");
    EXPECT_EQ(Next("Pta5"), 2147483647);
    EXPECT_EQ(Next("Pta5"), 0);
}

// With the pool table gone, NextID returns 0 and leaves rsData closed rather than half open. The
// test rolls back itself, since nothing was written.
TEST_F(NextIDTest, MissingTableGivesZeroWithoutAnError) {
    Exec(workspace.product(), "DROP TABLE OldID");
    fixture->form.cnData->BeginTrans();
    EXPECT_EQ(fixture->rowByRow().NextID("Pta5"), 0);
    EXPECT_EQ(fixture->form.rsData->State(), sql::adStateClosed);
    fixture->form.cnData->RollbackTrans();
}

// The pool row taken and the counter raised both belong to the caller's transaction. Rolling it
// back restores pool 9 and counter 41, so the next call hands out 9 again.
TEST_F(NextIDTest, RollingTheCallersTransactionBackGivesTheIdentifierBack) {
    Exec(workspace.product(), "INSERT INTO LastID VALUES ('Pta5', 41)");
    Exec(workspace.product(), "INSERT INTO OldID VALUES ('Pta5', 9)");
    fixture->form.cnData->BeginTrans();
    EXPECT_EQ(fixture->rowByRow().NextID("Pta5"), 9);
    EXPECT_EQ(fixture->rowByRow().NextID("Pta5"), 42);
    fixture->form.cnData->RollbackTrans();
    fixture->form.cnData->CommitBatch();
    EXPECT_EQ(Pool(), QStringList({"Pta5|9"}));
    EXPECT_EQ(Counters(), QStringList({"Pta5|41"}));
    EXPECT_EQ(Next("Pta5"), 9);
}

}  // namespace
