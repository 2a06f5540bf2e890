// The files around a product database are known by what they are, not by how they are named:
// no output replaces a database or a file velthorn keeps, a write that fails leaves nothing, one
// run at a time per file whatever link names it, a path with blanks never opens another file,
// and a restore never replaces another database.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTextStream>
#include <QThread>
#include <functional>

#include "base/Error.h"
#include "base/OutputFile.h"
#include "sql/Backup.h"
#include "sql/ProductFileLock.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

class SafetyFiles : public ::testing::Test, public DemoWorkspace {
  protected:
    // A small product file: the trace of a run row by row is larger than the file and its
    // backup.
    SafetyFiles() : DemoWorkspace("V.31", 50, 150) {}
    QString Folder() const { return workspace.Path(""); }
    QStringList Backups() const { return sql::BackupsOf(workspace.product()); }
    void Link(const QString& target, const QString& name) {
        ASSERT_TRUE(QFile::link(target, workspace.Path(name))) << name.toStdString();
    }
    void HardLink(const QString& target, const QString& name) {
        ASSERT_EQ(::link(QFile::encodeName(target).constData(),
                         QFile::encodeName(workspace.Path(name)).constData()),
                  0);
    }
};

// --- outputs

TEST_F(SafetyFiles, NoOutputReplacesADatabaseOrAFileVelthornKeeps) {
    const QString product = workspace.product();
    const QString backup = sql::WriteBackup(product, QDateTime::currentDateTime());
    const QString otherDatabase = workspace.Path("Other.db");
    ASSERT_TRUE(QFile::copy(workspace.priceList(), otherDatabase));
    const QString access = workspace.Path("Stock.mdb");
    WriteContent(access, QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(80, 0));
    Link(product, "link.db");
    Link(Folder(), "folder-link");
    const QString linkedFolder = workspace.Path("folder-link/");
    struct Case {
        const char* name;
        QStringList arguments;
        const char* reason;
    };
    const QStringList run = {"--price-list", workspace.priceList(), "--data"};
    const std::vector<Case> cases = {
        {"trace onto the lock file",
         run + QStringList{product, "--trace", product + ".velthorn-lock"}, "the lock file"},
        {"trace onto the lock file that every name of the file shares",
         run + QStringList{product, "--trace", sql::ProductFileLock::LockFilesOf(product).last()},
         "the lock file"},
        {"report onto a backup", run + QStringList{product, "--report", backup}, "is a database"},
        {"report onto another database", run + QStringList{product, "--report", otherDatabase},
         "is a database"},
        {"trace onto an Access file", run + QStringList{product, "--trace", access},
         "is a database"},
        {"the live log of the file a link names",
         run + QStringList{workspace.Path("link.db"), "--trace", product + "-wal"},
         "a working file"},
        {"the journal of a file named through a folder link",
         run + QStringList{linkedFolder + "Sarnovik.db", "--trace", product + "-journal"},
         "a working file"},
        {"the log's index named through a folder link",
         run + QStringList{product, "--report", linkedFolder + "Sarnovik.db-shm"},
         "a working file"},
    };
    const auto beside = [&product] {
        QStringList hashes;
        for (const char* companion : {"-wal", "-journal", "-shm", ".velthorn-lock"})
            hashes << Sha256Of(product + companion);
        return hashes;
    };
    const QStringList besideBefore = beside();
    const QString productBefore = Sha256Of(product);
    const QString backupBefore = Sha256Of(backup);
    const QString otherBefore = Sha256Of(otherDatabase);
    const QString accessBefore = Sha256Of(access);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = RunVelthorn(c.arguments);
        EXPECT_EQ(outcome.exitCode, 64);
        EXPECT_TRUE(outcome.err.contains(c.reason)) << outcome.err.toStdString();
        EXPECT_EQ(Sha256Of(product), productBefore);
        EXPECT_EQ(Sha256Of(backup), backupBefore);
        EXPECT_EQ(Sha256Of(otherDatabase), otherBefore);
        EXPECT_EQ(Sha256Of(access), accessBefore);
        EXPECT_EQ(Backups(), QStringList({backup}));
        EXPECT_EQ(beside(), besideBefore);
    }
    // Nothing was left that holds up the next run.
    const Outcome next = RunVelthorn(run + QStringList{product});
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
}

TEST_F(SafetyFiles, NoOutputReplacesWhatIsKeptBesideASuppliersFile) {
    // The operator's profile, the rows not taken that the summary points to, and the list the
    // run would prepare beside the supplier's file (not there yet).
    ASSERT_TRUE(QDir(Folder()).mkdir("supplier"));
    const QString supplier = workspace.Path("supplier/list.csv");
    WriteContent(supplier, "PartNO,Price\nX-1,15\n");
    const QString profile = workspace.Path("supplier/list.profile.ini");
    WriteContent(profile, "[columns]\nPartNO=PartNO\n; edited by hand\n");
    const QString rejects = workspace.Path("supplier/list.rejects.csv");
    WriteContent(rejects, "the rows not taken last month\n");
    const QString list = workspace.Path("supplier/PriceList_DAIHATSU.db");
    const QStringList run = {"--price-list", supplier, "--data", workspace.product()};
    const std::pair<QStringList, const char*> cases[] = {
        {{"--report", profile}, "the supplier's profile"},
        {{"--report", rejects}, "the rows not taken"},
        {{"--report", list}, "the price list prepared beside the supplier's file"},
        {{"--trace", profile}, "the supplier's profile"},
        {{"--preview", "--report", list}, "the price list prepared"},
    };
    const QString productBefore = Sha256Of(workspace.product());
    for (const auto& [more, reason] : cases) {
        SCOPED_TRACE(more.join(' ').toStdString());
        const Outcome outcome = RunVelthorn(run + more);
        EXPECT_EQ(outcome.exitCode, 64) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.contains(reason)) << outcome.err.toStdString();
        EXPECT_EQ(ContentOf(profile), "[columns]\nPartNO=PartNO\n; edited by hand\n");
        EXPECT_EQ(ContentOf(rejects), "the rows not taken last month\n");
        EXPECT_FALSE(QFile::exists(list)) << "refused before anything was prepared";
        EXPECT_EQ(Sha256Of(workspace.product()), productBefore);
    }
}

// Files no larger than `bytes` can be written while it lives (SIGXFSZ ignored: a write past
// the limit fails with EFBIG, as on a full disk).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before_);
        signal_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        ::signal(SIGXFSZ, signal_);
    }

  private:
    rlimit before_{};
    sighandler_t signal_;
};

TEST_F(SafetyFiles, AWriteThatFailsIsAFailureAndLeavesNoFile) {
    struct Case {
        const char* name;
        std::function<void(QIODevice&)> write;
    };
    const std::vector<Case> cases = {
        // Held in the file's buffer until the end: only putting the file in place writes it.
        {"the last buffered write", [](QIODevice& file) { file.write(QByteArray(3000, 'a')); }},
        // Written in one go: part of it fits.
        {"a write that falls short", [](QIODevice& file) { file.write(QByteArray(50000, 'b')); }},
        {"a stream of lines",
         [](QIODevice& file) {
             QTextStream stream(&file);
             for (int i = 0; i < 3000; ++i)
                 stream << "SELECT " << i << ";\n";
         }},
    };
    const QString target = workspace.Path("out.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteContent(target, "the earlier file");
        QString failure;
        {
            FileSizeLimit limit(2048);
            OutputFile file(target);
            file.Open();
            c.write(file.device());
            try {
                file.Commit();
            } catch (const VelthornError& error) {
                failure = error.message();
            }
        }
        EXPECT_TRUE(failure.contains("File too large")) << failure.toStdString();
        EXPECT_EQ(ContentOf(target), QByteArray("the earlier file"));
        EXPECT_EQ(QDir(Folder()).entryList({"out.txt*"}, QDir::Files | QDir::Hidden),
                  QStringList({"out.txt"}));
    }

    // The run's trace: the run itself finishes, its trace does not fit. A list of four rows
    // a part, sent row by row, traces more than the file and its backup hold.
    demo::DemoOptions longList;
    longList.dir = workspace.Path("long-list");
    longList.version = "V.31";
    longList.parts = 50;
    longList.rows = 200;
    const demo::DemoResult files = demo::WriteDemo(longList);
    const QString trace = workspace.Path("trace.txt");
    WriteContent(trace, "the earlier trace");
    const Outcome outcome =
        RunProgram(Program("velthorn"),
                   {"--price-list", files.priceListPath, "--data", files.productPath,
                    "--row-by-row", "--trace", trace},
                   {"sh", "-c", "trap '' XFSZ; ulimit -f 500; exec \"$@\"", "sh"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains("cannot write " + trace + ": File too large"))
        << outcome.err.toStdString();
    EXPECT_EQ(ContentOf(trace), QByteArray("the earlier trace"));
    EXPECT_EQ(QDir(Folder()).entryList({"trace.txt*"}, QDir::Files | QDir::Hidden),
              QStringList({"trace.txt"}));
}

// --- one run at a time

TEST_F(SafetyFiles, OneRunOrRestoreAtATimeWhateverNameTheFileIsGivenBy) {
    const QString product = workspace.product();
    const QString backup = sql::WriteBackup(product, QDateTime::currentDateTime());
    Link(product, "link.db");
    HardLink(product, "hard.db");
    const QString viaLink = workspace.Path("link.db");
    const QString viaHardLink = workspace.Path("hard.db");
    const QString before = Sha256Of(product);
    struct Case {
        const char* name;
        QString holds;  // the name the lock was taken by
        QStringList arguments;
        int exitCode;
        const char* says;
    };
    const QStringList list = {"--price-list", workspace.priceList(), "--data"};
    const std::vector<Case> cases = {
        {"a run through a link", product, list + QStringList{viaLink}, 2, "กำลังถูกปรับปรุงอยู่"},
        {"a run through a hard link", product, list + QStringList{viaHardLink}, 2,
         "กำลังถูกปรับปรุงอยู่"},
        {"a run while a hard link is held", viaHardLink, list + QStringList{product}, 2,
         "กำลังถูกปรับปรุงอยู่"},
        {"a restore through a link",
         product,
         {"--restore", backup, "--data", viaLink},
         1,
         "is being updated or restored"},
        {"a restore through a hard link",
         product,
         {"--restore", backup, "--data", viaHardLink},
         1,
         "is being updated or restored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql::ProductFileLock other(c.holds);
        QString why;
        ASSERT_TRUE(other.TryLock(&why)) << why.toStdString();
        const Outcome outcome = RunVelthorn(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err.toStdString();
        EXPECT_TRUE((outcome.out + outcome.err).contains(QString::fromUtf8(c.says)))
            << outcome.out.toStdString() << outcome.err.toStdString();
        EXPECT_EQ(Sha256Of(product), before);
    }
    // A lock by the file's identity left by a killed process does not stick.
    const QString shared = sql::ProductFileLock::LockFilesOf(product).last();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(shared);
        lock.tryLock(0);
        for (;;)
            pause();
    }
    for (int i = 0; i < 500 && !QFile::exists(shared); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(shared));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const Outcome outcome = RunVelthorn(list + QStringList{viaHardLink});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();

    // Nor does one whose holder was killed between making the file and writing itself into it:
    // an empty lock file is a holder at work only for the first moments.
    for (const QString& lock : sql::ProductFileLock::LockFilesOf(product)) {
        SCOPED_TRACE(lock.toStdString());
        WriteContent(lock, QByteArray());
        EXPECT_EQ(RunVelthorn(list + QStringList{product}).exitCode, 2);
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                     QFileDevice::FileModificationTime));
        file.close();
        const Outcome taken = RunVelthorn(list + QStringList{product});
        EXPECT_EQ(taken.exitCode, 0) << taken.err.toStdString();
        EXPECT_FALSE(QFile::exists(lock));
    }
}

// --- paths with blanks

TEST_F(SafetyFiles, APathWithBlanksNeverOpensAnotherFile) {
    // Relative names in the workspace, so that a blank can lead the path.
    for (const char* name : {"lead.db", " lead.db", "trail.db ", "list.db", " list.db"}) {
        const bool list = QByteArray(name).contains("list");
        ASSERT_TRUE(
            QFile::copy(list ? workspace.priceList() : workspace.product(), workspace.Path(name)));
    }
    const QString backup =
        sql::WriteBackup(workspace.Path("lead.db"), QDateTime::currentDateTime());
    struct Case {
        QStringList arguments;
        const char* given;
        const char* taken;
    };
    const std::vector<Case> cases = {
        {{"--price-list", "list.db", "--data", " lead.db"}, "\" lead.db\"", "\"lead.db\""},
        {{"--price-list", "list.db", "--data", "trail.db "}, "\"trail.db \"", "\"trail.db\""},
        {{"--price-list", " list.db", "--data", "lead.db"}, "\" list.db\"", "\"list.db\""},
        {{"--restore", backup, "--data", " lead.db"}, "\" lead.db\"", "\"lead.db\""},
    };
    QStringList before;
    for (const char* name : {"lead.db", " lead.db", "trail.db ", "list.db", " list.db"})
        before << Sha256Of(workspace.Path(name));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join('|').toStdString());
        const Outcome outcome = RunProgram(Program("velthorn"), c.arguments, {}, Folder());
        EXPECT_EQ(outcome.exitCode, 64);
        EXPECT_TRUE(outcome.err.contains(c.given) && outcome.err.contains(c.taken))
            << outcome.err.toStdString();
        QStringList now;
        for (const char* name : {"lead.db", " lead.db", "trail.db ", "list.db", " list.db"})
            now << Sha256Of(workspace.Path(name));
        EXPECT_EQ(now, before);
    }
    // Blanks around a name that is no file of its own are trimmed, as in the window.
    const Outcome trimmed = RunProgram(
        Program("velthorn"), {"--price-list", "list.db ", "--data", " Sarnovik.db"}, {}, Folder());
    EXPECT_EQ(trimmed.exitCode, 0) << trimmed.err.toStdString();
    EXPECT_EQ(Backups().size(), 1);
}

// --- restore

TEST_F(SafetyFiles, RestoreNeverReplacesAnotherDatabaseAndTakesLinks) {
    const QString product = workspace.product();
    ASSERT_EQ(RunVelthorn(Paths()).exitCode, 0);  // the file is now in write-ahead mode
    const QString backup = sql::WriteBackup(product, QDateTime::currentDateTime());
    const QString access = workspace.Path("Stock.mdb");
    WriteContent(access, QByteArray("\x00\x01\x00\x00Standard ACE DB\x00", 20) + QByteArray(80, 0));
    struct Case {
        QString data;
        const char* reason;
    };
    for (const Case& c :
         {Case{workspace.priceList(), "not a product database"}, Case{access, "an Access database"},
          Case{workspace.Path("no-such-folder/Sarnovik.db"), "does not exist"}}) {
        SCOPED_TRACE(c.reason);
        const QString before = Sha256Of(c.data);
        const Outcome outcome = RunVelthorn({"--restore", backup, "--data", c.data});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.err.contains(c.reason)) << outcome.err.toStdString();
        EXPECT_FALSE(outcome.err.contains("being updated")) << outcome.err.toStdString();
        EXPECT_EQ(Sha256Of(c.data), before);
        EXPECT_TRUE(QDir(Folder()).entryList({"*.damaged-*"}).isEmpty());
    }
    EXPECT_FALSE(QFile::exists(workspace.Path("no-such-folder")));

    // A backup named through a link is the backup; the restore reads it and leaves nothing
    // beside it, nor does anyone who reads it later.
    Link(backup, "last.bak");
    const QStringList state = Rows(backup, "SELECT * FROM Pta5 ORDER BY PartID");
    Exec(product, "DELETE FROM Pta5");
    const Outcome restored =
        RunVelthorn({"--restore", workspace.Path("last.bak"), "--data", product});
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_EQ(Rows(product, "SELECT * FROM Pta5 ORDER BY PartID"), state);
    EXPECT_EQ(Value(backup, "PRAGMA journal_mode").toString(), "delete");
    // A backup written in write-ahead mode (as they once were) is read without a trace left.
    const QString older = workspace.Path("Sarnovik.db.20240101-000000.bak");
    ASSERT_TRUE(QFile::copy(backup, older));
    Exec(older, "PRAGMA journal_mode=WAL");
    ASSERT_EQ(RunVelthorn({"--restore", older, "--data", product}).exitCode, 0);
    EXPECT_EQ(QDir(Folder()).entryList({"*.bak-*", "*.bak.part"}), QStringList());
}

}  // namespace
