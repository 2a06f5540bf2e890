// Nothing an operator types and nothing a supplier sends may harm the shop's database: outputs
// never replace inputs or follow links, backups and restores keep what they promise, one run at
// a time per file, paths and passwords are taken whole, and a run stopped from outside keeps
// every row it completed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include "base/Error.h"
#include "base/OutputFile.h"
#include "base/Platform.h"
#include "sql/Backup.h"
#include "sql/ConnectionKinds.h"
#include "sql/ProductFileLock.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

// Returns the hex SHA-256 of the whole file, or the literal "missing" when it cannot be opened. A
// file that vanishes therefore never matches a recorded hash, while two missing files compare
// equal.
QByteArray Hash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "missing";
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// An unreadable or missing file gives an empty array, the same as an empty file, so callers
// compare content without telling those cases apart.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates any earlier content. A failed open is a fatal assertion, which returns only from this
// helper; the calling test goes on.
void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Starts velthorn and holds it still (SIGSTOP) as soon as its progress shows `stage`: what the
// test then does happens while the run is surely in that stage. Returns what it said so far.
QString StartAndHold(QProcess& run, const QStringList& arguments, const QString& stage) {
    // Progress lines come on standard error, so waitForReadyRead below must wait on that channel.
    run.setReadChannel(QProcess::StandardError);
    run.start(Program("velthorn"), arguments);
    if (!run.waitForStarted()) return QString();
    QString said;
    // Text is appended to what was already said, so a stage name split across two reads still
    // matches. The loop also ends after 60 s with no new output, and the process is stopped either
    // way.
    while (!said.contains(stage) && run.waitForReadyRead(60000))
        said += QString::fromUtf8(run.readAllStandardError());
    ::kill(static_cast<pid_t>(run.processId()), SIGSTOP);
    // The caller gets everything read before the stop; text printed after it must be read
    // separately once the run resumes.
    return said;
}

// A signal other than SIGKILL sent while the process is stopped stays pending and is acted on only
// after this SIGCONT.
void Resume(QProcess& run) {
    ::kill(static_cast<pid_t>(run.processId()), SIGCONT);
}

// Fixture on a demo workspace. Its Backups() lists every name starting with "Sarnovik.db." rather
// than asking sql::BackupsOf, so it also sees working copies, logs or partial files beside the
// product.
class Safety : public ::testing::Test, public DemoWorkspace {
  protected:
    Safety() : DemoWorkspace("V.31", 400, 150) {}
    QStringList Backups() const {
        return QDir(workspace.Path("")).entryList({"Sarnovik.db.*"}, QDir::Files, QDir::Name);
    }
};

// --- files the program writes

TEST_F(Safety, OutputsThatWouldHarmAFileAreRefusedBeforeAnythingIsOpened) {
    const QString product = workspace.product();
    const QString elsewhere = workspace.Path("someone-elses.txt");
    WriteFile(elsewhere, "keep me");
    // A link to a file outside the product: an output opened through it would overwrite "keep me".
    ASSERT_TRUE(QFile::link(elsewhere, workspace.Path("planted-link.csv")));
    ASSERT_TRUE(QFile::link(product, workspace.Path("link-to-product.txt")));
    ASSERT_TRUE(QDir(workspace.Path("")).mkdir("a-folder"));
    // A hard link is a second name for the product itself, not a link, so the expected reason is
    // "the product database" and only file identity can catch it.
    ASSERT_EQ(::link(QFile::encodeName(product).constData(),
                     QFile::encodeName(workspace.Path("hard-link.txt")).constData()),
              0);
    struct Case {
        const char* name;
        QStringList extra;
        const char* reason;
    };
    // Every case must be refused with exit 64. The last names one file as both "out.txt" and
    // "./out.txt", two strings for the same file.
    const std::vector<Case> cases = {
        {"trace onto the product database", {"--trace", product}, "the product database"},
        {"report onto the product database", {"--report", product}, "the product database"},
        {"report onto the price list", {"--report", workspace.priceList()}, "the price list"},
        {"trace onto the product's journal", {"--trace", product + "-wal"}, "a working file"},
        {"trace through a hard link",
         {"--trace", workspace.Path("hard-link.txt")},
         "the product database"},
        {"report through a planted link",
         {"--report", workspace.Path("planted-link.csv")},
         "is a link"},
        {"trace through a link to the product",
         {"--trace", workspace.Path("link-to-product.txt")},
         "is a link"},
        {"a device", {"--report", "/dev/full"}, "not a plain file"},
        {"a folder", {"--trace", workspace.Path("a-folder")}, "is a folder"},
        {"a missing folder",
         {"--report", workspace.Path("no-such-folder/report.csv")},
         "does not exist"},
        {"trace and report the same file",
         {"--trace", workspace.Path("out.txt"), "--report", workspace.Path("./out.txt")},
         "name the same file"},
    };
    const QByteArray productBefore = Hash(product);
    const QByteArray listBefore = Hash(workspace.priceList());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = RunVelthorn(Paths() + c.extra);
        EXPECT_EQ(outcome.exitCode, 64);
        EXPECT_TRUE(outcome.err.contains(c.reason)) << outcome.err.toStdString();
        // Nothing on standard output shows the refusal came before the run printed anything.
        EXPECT_TRUE(outcome.out.isEmpty()) << outcome.out.toStdString();
        EXPECT_EQ(Hash(product), productBefore);
        EXPECT_EQ(Hash(workspace.priceList()), listBefore);
        EXPECT_EQ(ReadAll(elsewhere), QByteArray("keep me"));
        EXPECT_TRUE(Backups().isEmpty()) << Backups().join(' ').toStdString();  // not even a backup
    }
    // The device is still a device.
    EXPECT_EQ(platform::KindOf("/dev/full"), platform::PathKind::Other);
}

// OutputFile must show nothing under the real name until Commit, and Commit must fail loudly when
// the file cannot be put in place.
TEST_F(Safety, OutputFilesAppearWholeOrNotAtAll) {
    const QString target = workspace.Path("report.csv");
    {
        OutputFile file(target);
        file.Open();
        file.device().write("half");
        // Dropped before it is complete: nothing under the real name, no working file left.
    }
    // The pattern "report.csv*" also covers any working file kept beside the target while it was
    // open.
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(QDir(workspace.Path("")).entryList({"report.csv*"}).isEmpty());

    WriteFile(target, "old report");
    const QString folder = workspace.Path("gone");
    ASSERT_TRUE(QDir(workspace.Path("")).mkdir("gone"));
    OutputFile lost(folder + "/report.csv");
    lost.Open();
    lost.device().write("new");
    // The folder goes between Open and Commit, so the prepared content has nowhere to land and
    // Commit must throw.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_THROW(lost.Commit(), VelthornError);

    // With the second argument true, the committed file has no group or other read permission, as
    // the last check requires.
    OutputFile replaced(target, true);
    replaced.Open();
    replaced.device().write("new report");
    replaced.Commit();
    EXPECT_EQ(ReadAll(target), QByteArray("new report"));
    EXPECT_EQ(QFile::permissions(target) & (QFile::ReadOther | QFile::ReadGroup), 0);
}

TEST_F(Safety, AFailedWriteOfTheTraceIsAFailure) {
    // The run itself succeeds; a trace that cannot be put in place makes it exit 1, never 0.
    const QString folder = workspace.Path("out");
    ASSERT_TRUE(QDir(workspace.Path("")).mkdir("out"));
    QProcess run;
    // The run is held at the stage named by this progress text; the trace's folder is removed
    // while it is stopped, before the trace is put in place.
    StartAndHold(run, Paths() + QStringList{"--trace", folder + "/trace.txt"},
                 QStringLiteral("กำลังเปลี่ยนราคา"));
    // The folder goes while the run writes its trace.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    Resume(run);
    ASSERT_TRUE(run.waitForFinished(120000));
    // Exit 1, not 0, even though the price changes themselves went through.
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(run.readAllStandardError()).contains("cannot write"));
}

TEST_F(Safety, ReportCellsAreNeverFormulas) {
    // Two rows of one part with different prices: the first differs from what the second wrote.
    demo::ListRecord first = ListRow("", "=1+2", "10", "10");
    first.tName = "=HYPERLINK(\"http://x\",\"y\")";
    first.model = "+SUM(A1)";
    demo::ListRecord second = first;
    second.price = second.sale = schema::Currency::Parse("12");
    demo::ListRecord at = ListRow("", "@risk", "5", "5");
    at.tName = "-2+3";
    at.model = "\tTAB";
    demo::ListRecord again = at;
    again.price = again.sale = schema::Currency::Parse("6");
    // Four rows of one chunk: two rows each for two parts, each part's second row with a different
    // price.
    demo::WritePriceListChunks(workspace.priceList(), {{1, {first, second, at, again}}});
    const QString report = workspace.Path("report.csv");
    const Outcome outcome = RunVelthorn(Paths() + QStringList{"--report", report});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    const QString csv = QString::fromUtf8(ReadAll(report));
    // Each risky cell must appear with a leading apostrophe. The HYPERLINK cell also holds commas
    // and quotes, so it is wrapped in quotes with each inner quote doubled.
    for (const char* cell : {"'=1+2", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"", "'+SUM(A1)",
                             "'@risk", "'-2+3", "'\tTAB"}) {
        EXPECT_TRUE(csv.contains(QString::fromUtf8(cell))) << cell << "\n" << csv.toStdString();
    }
    // The header line is skipped. Splitting on commas breaks a quoted cell into pieces; only the
    // first piece starts with a quote, which is stripped before checking. A leading minus is not
    // checked here; the first loop covers the "-2+3" cell.
    for (const QString& line : csv.split('\n', Qt::SkipEmptyParts).mid(1)) {
        for (const QString& field : line.split(',')) {
            const QString bare = field.startsWith('"') ? field.mid(1) : field;
            EXPECT_FALSE(bare.startsWith('=') || bare.startsWith('+') || bare.startsWith('@') ||
                         bare.startsWith('\t'))
                << line.toStdString();
        }
    }
}

// --- backups and restore

TEST_F(Safety, RotationKeepsTheNewestOfThisFileByTheirStampAndNeverTheJustWritten) {
    const QString product = workspace.product();
    // The stamp string is parsed as yyyyMMdd-HHmmss and passed to WriteBackup as the backup's
    // time.
    const auto backupAt = [&product](const char* when) {
        return sql::WriteBackup(product, QDateTime::fromString(when, "yyyyMMdd-HHmmss"));
    };
    // Operators' own copies and another database's backups are never touched, however alike.
    const QStringList foreign = {"Sarnovik.db.20240101-000000 before upgrade.bak",
                                 "Sarnovik.db.20240101-000000.bak.txt",
                                 "Sarnovik.db.20000101-000000.bak"};  // not a database
    for (const QString& name : foreign)
        WriteFile(workspace.Path(name), "operator's own");
    // A database whose name reads as a pattern ([n] matches n) does not reach this file's backups.
    const QString bracketed = workspace.Path("Sar[n]ovik.db");
    ASSERT_TRUE(QFile::copy(product, bracketed));

    QStringList written;
    // Three distinct stamps, then three backups in one second, which get "-2" and "-3" suffixes
    // instead of replacing each other.
    for (const char* when : {"20240105-100000", "20240106-100000", "20240107-100000"})
        written << backupAt(when);
    // Three runs in the same second get three names, all kept.
    for (int i = 0; i < 3; ++i)
        written << backupAt("20240108-100000");
    EXPECT_EQ(written.mid(3),
              QStringList({product + ".20240108-100000.bak", product + ".20240108-100000-2.bak",
                           product + ".20240108-100000-3.bak"}));
    // Six written, five kept: only written[0], the oldest, is gone, and the rest come back in the
    // order written.
    EXPECT_EQ(sql::BackupsOf(product), written.mid(1));  // the oldest of six went
    // The clock set back: the new backup stays, the oldest others go.
    const QString early = backupAt("20230101-000000");
    const QStringList kept = sql::BackupsOf(product);
    EXPECT_EQ(kept.size(), 5);
    EXPECT_TRUE(kept.contains(early));
    EXPECT_FALSE(kept.contains(written[1]));
    for (const QString& name : foreign)
        EXPECT_EQ(ReadAll(workspace.Path(name)), QByteArray("operator's own"))
            << name.toStdString();
    // Six backups of the bracketed file: its own list is capped at five, and the product's list is
    // exactly as before.
    for (int i = 0; i < 6; ++i)
        sql::WriteBackup(bracketed, QDateTime::fromString("20300101-000000", "yyyyMMdd-HHmmss"));
    EXPECT_EQ(sql::BackupsOf(product), kept);
    EXPECT_EQ(sql::BackupsOf(bracketed).size(), 5);
}

// Each new backup is the oldest by stamp among five later-stamped ones, yet must be kept; the
// count staying at five shows one of the later ones went each time.
TEST_F(Safety, TheBackupJustWrittenStaysWhateverFormItsPathTakes) {
    // Five backups stamped later than now: the machine's clock was set back since.
    const QString product = workspace.product();
    for (const char* when : {"20300101-000000", "20300102-000000", "20300103-000000",
                             "20300104-000000", "20300105-000000"}) {
        sql::WriteBackup(product, QDateTime::fromString(when, "yyyyMMdd-HHmmss"));
    }
    const QString before = QDir::currentPath();
    // Relative spellings resolve against the working directory, so it is moved to the workspace
    // and restored at the end.
    ASSERT_TRUE(QDir::setCurrent(workspace.Path("")));
    ASSERT_TRUE(QDir().mkdir("sub"));
    // Four spellings of one file: bare, "./", through "sub/..", and absolute through "sub/..".
    // Each must be recognised as the backup just written.
    for (const QString& spelling :
         {QStringLiteral("Sarnovik.db"), QStringLiteral("./Sarnovik.db"),
          QStringLiteral("sub/../Sarnovik.db"), workspace.Path("sub/../Sarnovik.db")}) {
        SCOPED_TRACE(spelling.toStdString());
        const QString written = sql::WriteBackup(spelling, QDateTime::currentDateTime());
        EXPECT_TRUE(QFile::exists(written)) << written.toStdString();
        EXPECT_EQ(sql::BackupsOf(product).size(), 5);
    }
    QDir::setCurrent(before);
}

TEST_F(Safety, ABackupIsWrittenUnderItsNameOnlyWhenCompleteAndChecked) {
    // A backup killed while being written left its working copy; it is not a backup.
    const QString stale = workspace.product() + ".20240101-000000.bak.part";
    // A leftover ".bak.part" is not listed as a backup, and the next WriteBackup removes it.
    WriteFile(stale, "cut off");
    EXPECT_TRUE(sql::BackupsOf(workspace.product()).isEmpty());
    const QString written = sql::WriteBackup(workspace.product(), QDateTime::currentDateTime());
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_EQ(sql::BackupsOf(workspace.product()), QStringList({written}));
    EXPECT_EQ(Value(written, "PRAGMA integrity_check").toString(), "ok");
}

// Damages a database file so that it still opens but fails its check: the header of an index's
// root page is overwritten.
void Damage(const QString& path) {
    // The index gives a known root page to overwrite. It is never page 1, so the file header and
    // schema page stay readable and the file still opens.
    Exec(path, "CREATE INDEX IF NOT EXISTS damage_me ON Pta5(EName, TName)");
    // rootpage is 1-based, so its byte offset is (page - 1) * pageSize; page 5 with 4096-byte
    // pages starts at byte 16384.
    const int page =
        Value(path, "SELECT rootpage FROM sqlite_master WHERE name = 'damage_me'").toInt();
    const int pageSize = Value(path, "PRAGMA page_size").toInt();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(qint64(page - 1) * pageSize));
    // 64 bytes of 0x7f cover the page header, so the integrity check fails on that index.
    file.write(QByteArray(64, '\x7f'));
}

TEST_F(Safety, ADamagedProductFileIsNotRunOn) {
    Damage(workspace.product());
    const QByteArray before = Hash(workspace.product());
    const Outcome outcome = RunVelthorn(Paths());
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains("fails its check")) << outcome.err.toStdString();
    EXPECT_EQ(Hash(workspace.product()), before);
    // Refused before any backup was written, and the file is left byte for byte.
    EXPECT_TRUE(sql::BackupsOf(workspace.product()).isEmpty());
}

TEST_F(Safety, RestoreChecksTheBackupAndMendsAMissingOrDamagedFile) {
    const QString product = workspace.product();
    const QString backup = sql::WriteBackup(product, QDateTime::currentDateTime());
    const QStringList state = Rows(backup, "SELECT * FROM Pta5 ORDER BY PartID");
    // The run changes the rows, so a successful restore is visible as a return to the backup's
    // state.
    ASSERT_EQ(RunVelthorn(Paths()).exitCode, 0);
    ASSERT_NE(Rows(product, "SELECT * FROM Pta5 ORDER BY PartID"), state);

    // A damaged backup is never put in place.
    const QString bad = workspace.Path("bad.bak");
    ASSERT_TRUE(QFile::copy(backup, bad));
    // The damaged copy must be refused with "is damaged" while the product stays as it was.
    Damage(bad);
    const QByteArray productNow = Hash(product);
    Outcome outcome = RunVelthorn({"--restore", bad, "--data", product});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains("is damaged")) << outcome.err.toStdString();
    EXPECT_EQ(Hash(product), productNow);

    // A damaged product file is kept aside and the backup takes its place.
    Damage(product);
    const QByteArray damaged = Hash(product);
    outcome = RunVelthorn({"--restore", backup, "--data", product});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.out.contains("version V.31")) << outcome.out.toStdString();
    EXPECT_EQ(Rows(product, "SELECT * FROM Pta5 ORDER BY PartID"), state);
    // ...with what SQLite kept beside it (the run left the file in write-ahead mode).
    QStringList aside = QDir(workspace.Path("")).entryList({"Sarnovik.db.damaged-*"});
    // The damaged file is kept as "Sarnovik.db.damaged-<stamp>" with its -wal and -shm renamed
    // alongside it. The second filter keeps only names ending in digits and dashes, which is the
    // main file.
    EXPECT_EQ(aside.filter(QRegularExpression("-(wal|shm)$")).size(), 2)
        << aside.join(' ').toStdString();
    aside = aside.filter(QRegularExpression("damaged-[0-9-]+$"));
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(Hash(workspace.Path(aside.first())), damaged);

    // A missing one is written anew.
    ASSERT_TRUE(QFile::remove(product));
    outcome = RunVelthorn({"--restore", backup, "--data", product});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_EQ(Rows(product, "SELECT * FROM Pta5 ORDER BY PartID"), state);
    EXPECT_EQ(Value(product, "PRAGMA integrity_check").toString(), "ok");
}

TEST_F(Safety, RestoreStopsWhenAnotherProgramHoldsTheFile) {
    EnsureApplication();
    const QString backup = sql::WriteBackup(workspace.product(), QDateTime::currentDateTime());
    QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
    holder.setDatabaseName(workspace.product());
    ASSERT_TRUE(holder.open());
    // An exclusive transaction from this process keeps the file locked. The restore must give up
    // with a message within 60 s rather than wait on it.
    QSqlQuery(holder).exec("BEGIN EXCLUSIVE");
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = RunVelthorn({"--restore", backup, "--data", workspace.product()});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains("in use by another program")) << outcome.err.toStdString();
    EXPECT_LT(clock.elapsed(), 60000);
    // Order matters: the transaction ends, the connection closes, and the last handle copy is
    // dropped, because removeDatabase expects no QSqlDatabase using "holder" to remain.
    QSqlQuery(holder).exec("ROLLBACK");
    holder.close();
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase("holder");
}

TEST_F(Safety, OneRunOrRestoreAtATimePerProductFile) {
    const QString backup = sql::WriteBackup(workspace.product(), QDateTime::currentDateTime());
    const QByteArray before = Hash(workspace.product());
    {
        // Another run holds the file.
        sql::ProductFileLock other(workspace.product());
        QString why;
        // The lock is held in this process until the block ends, so the run reports this test's
        // pid on standard error and exits 2.
        ASSERT_TRUE(other.TryLock(&why));
        Outcome outcome = RunVelthorn(Paths());
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_TRUE(outcome.out.contains(QStringLiteral("กำลังถูกปรับปรุงอยู่")))
            << outcome.out.toStdString();
        EXPECT_TRUE(outcome.err.contains(QString::number(QCoreApplication::applicationPid())))
            << outcome.err.toStdString();
        outcome = RunVelthorn({"--restore", backup, "--data", workspace.product()});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.err.contains("is being updated or restored"))
            << outcome.err.toStdString();
        EXPECT_EQ(Hash(workspace.product()), before);
    }
    // A lock left by a process that was killed does not stick.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child takes the lock and then waits in pause() forever; only SIGKILL below ends it.
    if (child == 0) {
        QLockFile lock(sql::ProductFileLock::LockFileOf(workspace.product()));
        lock.tryLock(0);
        for (;;)
            pause();
    }
    const QString lockFile = sql::ProductFileLock::LockFileOf(workspace.product());
    // Polls up to 500 times at 10 ms, about 5 s, for the child's lock file to appear.
    for (int i = 0; i < 500 && !QFile::exists(lockFile); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(lockFile));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // waitpid has reaped the child, so the pid in the lock file names no running process and the
    // run takes the lock.
    const Outcome outcome = RunVelthorn(Paths());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
}

// --- other programs on the same file

TEST_F(Safety, AReadInProgressIsWaitedForAndTheFileGoesToWriteAheadMode) {
    EnsureApplication();
    // In rollback-journal mode a reader's shared lock holds up writers; that is the situation
    // being tested.
    Exec(workspace.product(), "PRAGMA journal_mode=DELETE");
    QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "shop-report");
    reader.setDatabaseName(workspace.product());
    ASSERT_TRUE(reader.open());
    {
        QSqlQuery query(reader);
        ASSERT_TRUE(query.exec("BEGIN"));
        // The first read inside BEGIN takes a SHARED lock that lasts until COMMIT.
        ASSERT_TRUE(query.exec("SELECT count(*) FROM Pta5") && query.next());
        QProcess run;
        run.start(Program("velthorn"), Paths());
        ASSERT_TRUE(run.waitForStarted());
        // For 1.5 s the run starts while the read lock is held; it must wait for the lock, not
        // fail.
        QThread::msleep(1500);  // the report is read while the run starts
        ASSERT_TRUE(query.exec("COMMIT"));
        ASSERT_TRUE(run.waitForFinished(120000));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    }
    reader.close();
    reader = QSqlDatabase();
    QSqlDatabase::removeDatabase("shop-report");
    // From now on readers never hold up a run.
    EXPECT_EQ(Value(workspace.product(), "PRAGMA journal_mode").toString(), "wal");
}

TEST_F(Safety, PreviewLeavesTheFileAndItsWriteAheadLogByteForByte) {
    // A program that used the file ended without folding its log into it: committed rows wait
    // in Sarnovik.db-wal.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        // Raw SQLite in a forked child: WAL mode, no automatic checkpoint, and every row updated,
        // so the committed changes sit only in the -wal file.
        sqlite3_open(QFile::encodeName(workspace.product()).constData(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                     "UPDATE Pta5 SET Model = Model || ' 2024'",
                     nullptr, nullptr, nullptr);
        // _exit skips sqlite3_close, which as the last connection would fold the log into the file
        // and delete it. It also skips the parent's exit handlers in the child.
        _exit(0);
    }
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(QFile::exists(workspace.product() + "-wal"));
    const QByteArray file = Hash(workspace.product());
    const QByteArray log = Hash(workspace.product() + "-wal");
    const Outcome outcome = RunVelthorn(Paths() + QStringList{"--preview"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    // Preview must neither checkpoint nor write: both the file and its log keep their hashes.
    EXPECT_EQ(Hash(workspace.product()), file);
    EXPECT_EQ(Hash(workspace.product() + "-wal"), log);
    // The rows in the log are still the file's.
    EXPECT_EQ(Value(workspace.product(), "SELECT count(*) FROM Pta5 WHERE Model LIKE '% 2024'"),
              Value(workspace.product(), "SELECT count(*) FROM Pta5"));
}

// --- paths and passwords

TEST_F(Safety, TheFileNamedIsTheFileOpenedWhateverItsPathHolds) {
    // Semicolons, braces, "=", Thai letters and a blank: characters that could split or alter a
    // connection string if the name were put into one unescaped.
    for (const char* name : {"a.db;x.db", "brace{1}.db", "eq=ual.db", "ไทย ชื่อ.db"}) {
        SCOPED_TRACE(name);
        const QString odd = workspace.Path(QString::fromUtf8(name));
        ASSERT_TRUE(QFile::copy(workspace.product(), odd));
        const QByteArray untouched = Hash(workspace.product());
        const Outcome outcome = RunVelthorn({"--price-list", workspace.priceList(), "--data", odd});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
        EXPECT_EQ(Hash(workspace.product()), untouched);
        // The copy was changed by the run and the original was not.
        EXPECT_NE(Rows(odd, "SELECT * FROM Pta5"), Rows(workspace.product(), "SELECT * FROM Pta5"));
    }
    // No "a.db" was created, so the text before ";" was never opened as a file of its own.
    EXPECT_FALSE(QFile::exists(workspace.Path("a.db")));
}

TEST(ConnectionStrings, ValuesAreBracedAndPasswordsMaskedWhole) {
    // A value holding ";" or "}" is braced with each "}" doubled: "pa;ss}w" becomes "{pa;ss}}w}".
    // ValueOf undoes this, and MaskPasswords replaces the whole braced value, not just part of it.
    const QString server = sql::SqlServerConnectionString("srv", "sa", "pa;ss}w", "db");
    EXPECT_EQ(server, "driver={SQL Server};server=srv;uid=sa;pwd={pa;ss}}w};database=db;");
    EXPECT_EQ(sql::ValueOf(server, "pwd"), "pa;ss}w");
    EXPECT_EQ(sql::ValueOf(server, "database"), "db");
    EXPECT_EQ(sql::MaskPasswords(server),
              "driver={SQL Server};server=srv;uid=sa;pwd=********;database=db;");
    const QString oleDb = sql::SqlOleDbConnectionString("srv", "db", "sa", "x;y\"z");
    EXPECT_EQ(sql::ValueOf(oleDb, "Password"), "x;y\"z");
    EXPECT_EQ(sql::MaskPasswords(oleDb),
              "Provider=sqloledb;Data Source=srv;Initial Catalog=db;"
              "User Id=sa;Password=********;");
    // Plain values stay exactly as they were always written.
    EXPECT_EQ(sql::AccessConnectionString("/data/Sarnovik.accdb", true, "KXR584762"),
              "driver={Microsoft Access Driver (*.mdb, *.accdb)};dbq=/data/Sarnovik.accdb;"
              "UID=admin;PWD=KXR584762");
    // A dbq path with ";" comes back whole through ValueOf.
    EXPECT_EQ(sql::ValueOf(sql::AccessConnectionString("/d/a.db;x.db", false, "p"), "dbq"),
              "/d/a.db;x.db");
}

// --- interruptions

struct Stop {
    // Fields: the test name suffix, the signal sent, and the exit code expected, which is 128 plus
    // the signal number (SIGINT 2 gives 130).
    const char* name;
    int signal;
    int exitCode;
};

class Interrupted : public Safety, public ::testing::WithParamInterface<Stop> {};

// The signal is sent while the run is stopped mid-merge and acted on only after Resume. NormalExit
// means the program ended by itself with 128 plus the signal number, not by being killed.
TEST_P(Interrupted, EndsAsClosingTheWindowDoesAndTheNextRunFinishes) {
    const QString trace = workspace.Path("trace.txt");
    QProcess run;
    // Stopped while the transfer merges rows.
    const QString progress =
        StartAndHold(run, Paths() + QStringList{"--trace", trace}, QStringLiteral("กำลังเปลี่ยนราคา"));
    ::kill(static_cast<pid_t>(run.processId()), GetParam().signal);
    Resume(run);
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), GetParam().exitCode);
    // The hint may have been printed before the stop, so both parts of standard error are
    // searched.
    const QString err = progress + QString::fromUtf8(run.readAllStandardError());
    EXPECT_TRUE(err.contains("run the same price list again")) << err.toStdString();
    // The trace is whole up to the stop, and the file sound, no row open in it.
    EXPECT_TRUE(QFile::exists(trace));
    // The file passes its check and a fresh full run finishes, so nothing half-done was left in
    // it.
    EXPECT_EQ(Value(workspace.product(), "PRAGMA integrity_check").toString(), "ok");
    const Outcome again = RunVelthorn(Paths());
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
}

// Names each instance after Stop::name, such as "interrupt".
INSTANTIATE_TEST_SUITE_P(Signals, Interrupted,
                         ::testing::Values(Stop{"interrupt", SIGINT, 130},
                                           Stop{"terminate", SIGTERM, 143},
                                           Stop{"hangup", SIGHUP, 129}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NoDisplay, TheWindowSaysHowToRunWithoutIt) {
    // A display number no X server answers on this machine.
    int free = 99;
    // Display numbers start at 99 and go up past any with an X socket file, so the chosen one has
    // no server.
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(free)))
        ++free;
    struct Case {
        const char* name;
        QList<std::pair<QString, QString>> set;
    };
    const std::vector<Case> cases = {
        {"nothing named", {}},
        {"a display no server answers", {{"DISPLAY", QStringLiteral(":%1").arg(free)}}},
        {"the X plug-in and no display", {{"QT_QPA_PLATFORM", "xcb"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // All three display variables are removed before each case sets its own, so the host's
        // environment cannot supply a display.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        for (const auto& [name, value] : c.set)
            environment.insert(name, value);
        run.setProcessEnvironment(environment);
        run.start(Program("velthorn"), {});
        ASSERT_TRUE(run.waitForFinished(30000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 1);
        const QString err = QString::fromUtf8(run.readAllStandardError());
        EXPECT_TRUE(err.contains("no display")) << err.toStdString();
        // The message must show how to run without the window, with the --price-list and --data
        // options.
        EXPECT_TRUE(err.contains("--price-list FILE --data FILE")) << err.toStdString();
    }
}

}  // namespace
