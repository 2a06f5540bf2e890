// Transactions: the level stack behind every connection (the batch, the caller's rows, a
// preview's hold), the guard that no path can leave open, and what a failure rolls back.
#include <gtest/gtest.h>

#include <QStringList>

#include "base/Error.h"
#include "form/Texts.h"
#include "sql/Connection.h"
#include "sql/ConnectionKinds.h"
#include "sql/TransactionGuard.h"
#include "sql/TransactionLevels.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;
using Level = sql::TransactionLevels::Level;

namespace {

// Writes down what the levels ask of the backend.
class RecordingControl : public sql::TransactionControl {
  public:
    // canNest false makes the control behave like a backend without savepoints.
    explicit RecordingControl(bool canNest = true) : canNest_(canNest) {}
    // BEGIN and SAVEPOINT go straight into `said`, so failNext never makes them fail; only
    // commits, releases and roll-backs go through Say.
    void BeginOutermost() override { said << "BEGIN"; }
    void CommitOutermost() override { Say("COMMIT"); }
    void RollbackOutermost() override { Say("ROLLBACK"); }
    bool CanNest() const override { return canNest_; }
    void Savepoint(int n) override { said << QString("SAVEPOINT %1").arg(n); }
    void ReleaseSavepoint(int n) override { Say(QString("RELEASE %1").arg(n)); }
    void RollbackToSavepoint(int n) override { Say(QString("ROLLBACK TO %1").arg(n)); }
    QStringList said;
    bool failNext = false;  // the next commit, release or roll-back fails

  private:
    // The step is recorded before it throws, so a failed step still shows in `said`, and failNext
    // is cleared first so only one step fails.
    void Say(const QString& what) {
        said << what;
        if (failNext) {
            failNext = false;
            throw VelthornError("the link is gone");
        }
    }
    bool canNest_;
};

TEST(TransactionLevels, EachLevelChangeAsksTheBackendForTheRightStep) {
    struct Case {
        const char* name;
        std::function<void(sql::TransactionLevels&)> steps;
        QStringList said;
        bool inRowAfter;
    };
    // Savepoint numbers count the levels above the outermost: a row inside a batch is 1, and hold,
    // batch, row give savepoints 1 and 2, which are undone in reverse.
    const std::vector<Case> cases = {
        {"a row alone is the outermost transaction",
         [](auto& l) {
             l.Push(Level::Row);
             l.CommitTop();
         },
         {"BEGIN", "COMMIT"},
         false},
        {"rows inside a batch are savepoints, the batch commits once",
         [](auto& l) {
             l.EnsureBatch();
             l.Push(Level::Row);
             l.CommitTop();
             l.Push(Level::Row);
             l.RollbackTop();
             l.CommitBatch();
         },
         {"BEGIN", "SAVEPOINT 1", "RELEASE 1", "SAVEPOINT 1", "ROLLBACK TO 1", "COMMIT"},
         false},
        {"a batch is opened only where none is open",
         [](auto& l) {
             // The open row is already the outermost transaction, so EnsureBatch asks for nothing
             // and the row stays on top.
             l.Push(Level::Row);
             l.EnsureBatch();
         },
         {"BEGIN"},
         true},
        {"unwinding undoes the cut-off row and commits the batch",
         [](auto& l) {
             l.EnsureBatch();
             l.Push(Level::Row);
             l.Unwind();
         },
         {"BEGIN", "SAVEPOINT 1", "ROLLBACK TO 1", "COMMIT"},
         false},
        {"unwinding keeps a preview's hold open",
         [](auto& l) {
             // Unwind undoes the row but stops at the hold: no COMMIT and no ROLLBACK follow.
             l.Push(Level::Hold);
             l.Push(Level::Row);
             l.Unwind();
         },
         {"BEGIN", "SAVEPOINT 1", "ROLLBACK TO 1"},
         false},
        {"the batch is not committed from under a row",
         [](auto& l) {
             l.EnsureBatch();
             l.Push(Level::Row);
             // While a row is on top, neither CommitBatchIfDue nor CommitBatch asks for anything.
             l.CommitBatchIfDue();
             l.CommitBatch();
         },
         {"BEGIN", "SAVEPOINT 1"},
         true},
        {"abandoning rolls back every level",
         [](auto& l) {
             l.Push(Level::Hold);
             l.Push(Level::Batch);
             l.Push(Level::Row);
             l.Abandon();
         },
         {"BEGIN", "SAVEPOINT 1", "SAVEPOINT 2", "ROLLBACK TO 2", "ROLLBACK TO 1", "ROLLBACK"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingControl control;
        // A large second argument keeps the batch from falling due during a case; the next test
        // shows 0 makes it due at once.
        sql::TransactionLevels levels(control, 1000000);
        c.steps(levels);
        EXPECT_EQ(control.said, c.said);
        EXPECT_EQ(levels.InRow(), c.inRowAfter);
    }
}

TEST(TransactionLevels, ABatchCommitsWhenItsTimeIsUp) {
    RecordingControl control;
    sql::TransactionLevels due(control, 0);
    due.EnsureBatch();
    due.CommitBatchIfDue();
    EXPECT_EQ(control.said, QStringList({"BEGIN", "COMMIT"}));
    // After the due commit no level is left.
    EXPECT_TRUE(due.empty());

    RecordingControl patient;
    sql::TransactionLevels notYet(patient, 1000000);
    notYet.EnsureBatch();
    notYet.CommitBatchIfDue();
    EXPECT_EQ(patient.said, QStringList({"BEGIN"}));
}

TEST(TransactionLevels, ABackendWithoutSavepointsRefusesToNest) {
    RecordingControl control(false);
    sql::TransactionLevels levels(control, 0);
    levels.Push(Level::Row);
    // The second row throws before anything is asked of the backend, and the first row stays open.
    EXPECT_THROW(levels.Push(Level::Row), VelthornError);
    EXPECT_EQ(control.said, QStringList({"BEGIN"}));
    EXPECT_TRUE(levels.InRow());
}

TEST(TransactionLevels, AbandonGoesOnPastAFailingStep) {
    RecordingControl control;
    sql::TransactionLevels levels(control, 1000000);
    levels.EnsureBatch();
    levels.Push(Level::Row);
    control.failNext = true;
    // The roll-back to savepoint 1 throws; Abandon still goes on to the outermost ROLLBACK and
    // empties the stack.
    levels.Abandon();
    EXPECT_EQ(control.said, QStringList({"BEGIN", "SAVEPOINT 1", "ROLLBACK TO 1", "ROLLBACK"}));
    EXPECT_TRUE(levels.empty());
}

TEST(Transactions, ARolledBackRowLeavesEarlierRowsCommitted) {
    Workspace workspace;
    { demo::ProductWriter product(workspace.product(), "V.31"); }
    sql::Connection connection("cnData");
    connection.Open(sql::AccessConnectionString(workspace.product(), false, "x"));
    // This row is written without BeginTrans and is still kept after CommitBatch.
    connection.Execute("Insert Into Fac Values( 1, 'outside any row' )");
    connection.BeginTrans();
    connection.Execute("Insert Into Fac Values( 2, 'first row' )");
    connection.CommitTrans();
    connection.BeginTrans();
    connection.Execute("Insert Into Fac Values( 3, 'failed row' )");
    EXPECT_TRUE(connection.InTransaction());
    connection.RollbackTrans();
    EXPECT_FALSE(connection.InTransaction());
    // No row is open any more, so a second roll-back is refused.
    EXPECT_THROW(connection.RollbackTrans(), VelthornError);
    // The check below on what another reader sees comes only after the batch is committed.
    connection.CommitBatch();
    // Another reader sees what was committed, while the connection is still open.
    EXPECT_EQ(Rows(workspace.product(), "SELECT FacID FROM Fac ORDER BY FacID"),
              QStringList({"1", "2"}));
    connection.Close();
    EXPECT_EQ(Rows(workspace.product(), "SELECT FacID FROM Fac ORDER BY FacID"),
              QStringList({"1", "2"}));
}

TEST(Transactions, ClosingUndoesAnUnfinishedRowAndKeepsTheRest) {
    Workspace workspace;
    { demo::ProductWriter product(workspace.product(), "V.31"); }
    sql::Connection connection("cnData");
    connection.Open(sql::AccessConnectionString(workspace.product(), false, "x"));
    connection.BeginTrans();
    connection.Execute("Insert Into Fac Values( 1, 'done' )");
    connection.CommitTrans();
    connection.BeginTrans();
    connection.Execute("Insert Into Fac Values( 2, 'cut off' )");
    // Closing rolls back the open row but keeps the committed one, as the single remaining FacID
    // shows.
    connection.Close();
    EXPECT_EQ(Rows(workspace.product(), "SELECT FacID FROM Fac"), QStringList({"1"}));
}

TEST(TransactionGuard, RollsBackUnlessCommitted) {
    Workspace workspace;
    { demo::ProductWriter product(workspace.product(), "V.31"); }
    sql::Connection connection("cnData");
    connection.Open(sql::AccessConnectionString(workspace.product(), false, "x"));
    {
        // Commit ends the row; a guard left without Commit rolls its row back when it goes out of
        // scope, as the second block shows.
        sql::TransactionGuard row(connection);
        connection.Execute("Insert Into Fac Values( 1, 'kept' )");
        row.Commit();
    }
    EXPECT_THROW(
        {
            sql::TransactionGuard row(connection);
            connection.Execute("Insert Into Fac Values( 2, 'undone' )");
            connection.Execute("Insert Into NoSuchTable Values( 1 )");
            row.Commit();
        },
        VelthornError);
    // The exception from the missing table passed through the guard, which left no transaction
    // open and undid FacID 2.
    EXPECT_FALSE(connection.InTransaction());
    connection.Close();
    EXPECT_EQ(Rows(workspace.product(), "SELECT FacID FROM Fac"), QStringList({"1"}));
}

TEST(TransactionGuard, AFailedRowIsRolledBackOnceAndTheRunReportsIt) {
    Workspace workspace;
    {
        demo::ProductWriter product(workspace.product(), "P.64 (Bar)", 5);
        product.AddPart(Part(1, "A", "10-01"));
    }
    demo::WritePriceListChunks(workspace.priceList(), {{1, {ListRow("A", "10-02")}}});
    // No counter table: the new part gets no identifier, and its row fails.
    Exec(workspace.product(), "DROP TABLE LastID");
    FormFixture fixture(workspace);
    fixture.form.SetRowByRow(true);  // each staged part in a transaction of its own
    StatementRecorder recorder(true);
    fixture.form.cmdUpDate_Click();
    ASSERT_EQ(fixture.view.messages.size(), 1u);
    EXPECT_EQ(fixture.view.messages.back().text, texts::kFailed);
    EXPECT_TRUE(fixture.view.messages.back().detail.contains("no identifier"));
    // Every row opened was committed except the one that failed, which was rolled back exactly
    // once.
    EXPECT_EQ(recorder.events.filter("cnData: BeginTrans").size(),
              recorder.events.filter("cnData: CommitTrans").size() + 1);
    EXPECT_EQ(recorder.events.filter("cnData: RollbackTrans").size(), 1);
    EXPECT_TRUE(
        Rows(workspace.product(), "SELECT PartNO FROM Pta5 WHERE PartNO = '10-02'").isEmpty());
    // The staged row stays in PriceList, while the part it would have added is absent from Pta5.
    EXPECT_EQ(Rows(workspace.product(), "SELECT PartNO FROM PriceList"), QStringList({"10-02"}));
}

}  // namespace
