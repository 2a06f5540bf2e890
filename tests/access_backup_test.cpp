// An Access product file gets the backups a SQLite file gets: a copy byte for byte beside it
// under the same names and rotation, put back by the same restore, and neither while another
// program has the file open (its lock file is there).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "base/Error.h"
#include "sql/Backup.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

// One Access format per case: the fixture to copy, the name it gets in the workspace, and the lock
// file another program would leave beside it.
struct AccessCase {
    const char* fixture;
    const char* name;
    const char* lockFile;
};

const AccessCase kCases[] = {
    {"ASampleDatabase.accdb", "Stock.accdb", "Stock.laccdb"},
    {"nwind.mdb", "Stock.mdb", "Stock.ldb"},
};

class AccessBackup : public ::testing::TestWithParam<AccessCase> {
  protected:
    void SetUp() override {
        file = workspace.Path(GetParam().name);
        // The copy keeps the product file's name, so the backup and lock names derive from that
        // name.
        ASSERT_TRUE(QFile::copy(QString(VELTHORN_FIXTURES_DIR "/") + GetParam().fixture, file));
        // Owner read and write on the copy, whatever the fixture's permissions, so the test can
        // later change the file.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        original = ContentOf(file);
        // A non-empty original keeps the byte-for-byte comparisons meaningful.
        ASSERT_FALSE(original.isEmpty());
    }
    Workspace workspace;
    QString file;
    QByteArray original;
};

TEST_P(AccessBackup, IsACopyByteForByteThatTheRestorePutsBack) {
    QString lock;
    // A fixed time; the backup's name carries it as 20260501-093000.
    const QDateTime now(QDate(2026, 5, 1), QTime(9, 30, 0));
    const QString backup = sql::WriteAccessBackup(file, now, &lock);
    // No lock file beside the product leaves the lock path empty.
    EXPECT_TRUE(lock.isEmpty());
    EXPECT_EQ(QFileInfo(backup).fileName(), QString(GetParam().name) + ".20260501-093000.bak");
    EXPECT_EQ(ContentOf(backup), original);
    EXPECT_EQ(sql::BackupsOf(file), QStringList{backup});

    WriteContent(file, original + "changed by a run");
    sql::RestoreBackup(backup, file, 5);
    EXPECT_EQ(ContentOf(file), original);
    // The restore leaves no part file behind.
    EXPECT_FALSE(QFile::exists(file + ".restore.part"));
}

// Seven daily backups: only days 3 to 7 remain, listed in the order written, and day 1's file is
// gone.
TEST_P(AccessBackup, KeepsTheFiveNewest) {
    QString lock;
    QStringList written;
    for (int day = 1; day <= 7; ++day)
        written << sql::WriteAccessBackup(file, QDateTime(QDate(2026, 5, day), QTime(8, 0)), &lock);
    EXPECT_EQ(sql::BackupsOf(file), written.mid(2));
    EXPECT_FALSE(QFile::exists(written[0]));
}

TEST_P(AccessBackup, NeitherWhileAnotherProgramHasTheFileOpen) {
    QString lock;
    const QString backup =
        sql::WriteAccessBackup(file, QDateTime(QDate(2026, 5, 1), QTime(9, 0)), &lock);
    // An empty lock file is enough for the product to count as open elsewhere.
    WriteContent(workspace.Path(GetParam().lockFile), "");
    const QString none =
        sql::WriteAccessBackup(file, QDateTime(QDate(2026, 5, 2), QTime(9, 0)), &lock);
    EXPECT_TRUE(none.isEmpty());
    // The refused backup reports the lock file it found through the out-parameter.
    EXPECT_EQ(QFileInfo(lock).fileName(), GetParam().lockFile);
    EXPECT_EQ(sql::BackupsOf(file), QStringList{backup});

    WriteContent(file, original + "changed by a run");
    // The restore must throw, and the changed file must keep its bytes.
    try {
        sql::RestoreBackup(backup, file, 5);
        ADD_FAILURE() << "restored over a file another program has open";
    } catch (const VelthornError& error) {
        EXPECT_TRUE(error.message().contains("open in another program"))
            << error.message().toStdString();
    }
    EXPECT_EQ(ContentOf(file), original + "changed by a run");
}

// A backup of an Access file refuses to restore over a SQLite file, which keeps its bytes.
TEST_P(AccessBackup, IsNeverRestoredOverAnotherKindOfDatabase) {
    QString lock;
    const QString backup =
        sql::WriteAccessBackup(file, QDateTime(QDate(2026, 5, 1), QTime(9, 0)), &lock);
    const QString sqlite = workspace.Path("Sarnovik.db");
    Exec(sqlite, "CREATE TABLE t (a)");
    const QByteArray before = ContentOf(sqlite);
    EXPECT_THROW(sql::RestoreBackup(backup, sqlite, 5), VelthornError);
    EXPECT_EQ(ContentOf(sqlite), before);
}

// Test names come from the product file name with dots replaced, as Stock_accdb.
INSTANTIATE_TEST_SUITE_P(Files, AccessBackup, ::testing::ValuesIn(kCases), [](const auto& info) {
    return QString(info.param.name).replace('.', '_').toStdString();
});

}  // namespace
