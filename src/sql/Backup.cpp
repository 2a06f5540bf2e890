#include "sql/Backup.h"

#include <sqlite3.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <memory>

#include "base/Error.h"
#include "base/Platform.h"
#include "schema/Versions.h"
#include "sql/ConnectionKinds.h"
#include "sql/ProductFileLock.h"

namespace velthorn::sql {

namespace {

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Handle = std::unique_ptr<sqlite3, Closer>;

QString Message(sqlite3* db, int rc) {
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

Handle OpenFile(const QString& path, int flags, int busyMillis = kFileCommandTimeout * 1000) {
    sqlite3* raw = nullptr;
#ifdef _WIN32
    const QByteArray name = path.toUtf8();  // SQLite takes UTF-8 file names on Windows
#else
    const QByteArray name = QFile::encodeName(path);
#endif
    const int rc = sqlite3_open_v2(name.constData(), &raw, flags, nullptr);
    Handle handle(raw);
    if (rc != SQLITE_OK) {
        throw VelthornError(QStringLiteral("cannot open %1: %2").arg(path, Message(raw, rc)));
    }
    sqlite3_busy_timeout(raw, busyMillis);
    return handle;
}

enum class Health { Sound, Damaged, Busy };

// PRAGMA quick_check on an open handle; `found` gets what SQLite found wrong. A database another
// program keeps locked is busy, not damaged.
Health QuickCheck(sqlite3* db, QString* found) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr);
    QStringList lines;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            const QString line = text ? QString::fromUtf8(text) : QString();
            if (line != QLatin1String("ok")) lines << line;
        }
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE) lines << Message(db, rc);
    sqlite3_finalize(statement);
    *found = lines.join(QStringLiteral("; "));
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return Health::Busy;
    return lines.isEmpty() ? Health::Sound : Health::Damaged;
}

Health HealthOf(const QString& path, QString* found, int busyMillis) {
    if (!IsSqliteFile(path)) {
        *found = QStringLiteral("not a database file");
        return Health::Damaged;
    }
    try {
        Handle db = OpenFile(path, SQLITE_OPEN_READONLY, busyMillis);
        return QuickCheck(db.get(), found);
    } catch (const VelthornError& error) {
        *found = error.message();
        return Health::Damaged;
    }
}

// Every page of `from` into `to`: a consistent snapshot of the source. A destination that
// another program holds is waited for until the deadline.
void CopyPages(sqlite3* from, sqlite3* to, const QString& what, const QDeadlineTimer& deadline,
               const QString& busyMessage) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) throw VelthornError(QStringLiteral("%1: %2").arg(what, Message(to, 0)));
    int rc;
    for (;;) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        if (deadline.hasExpired()) break;
        sqlite3_sleep(100);
    }
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) throw VelthornError(busyMessage);
    if (rc != SQLITE_DONE) {
        throw VelthornError(
            QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errstr(rc))));
    }
}

QString Stamp(const QDateTime& now) {
    return now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// FILE.YYYYMMDD-HHMMSS.bak and FILE.YYYYMMDD-HHMMSS-N.bak, the name of this file taken literally.
QRegularExpression BackupName(const QString& databaseName, const QString& ending) {
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(databaseName) +
                              QStringLiteral("\\.(\\d{8}-\\d{6})(?:-(\\d+))?") +
                              QRegularExpression::escape(ending) + QStringLiteral("$"));
}

struct Found {
    QString path;
    QString stamp;
    int sequence;  // 1 for the plain name, N for -N
};

std::vector<Found> Matching(const QString& databaseFile, const QString& ending) {
    const QFileInfo info(databaseFile);
    const QRegularExpression pattern = BackupName(info.fileName(), ending);
    std::vector<Found> found;
    for (const QString& name : info.dir().entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch()) continue;
        const QString path = info.dir().filePath(name);
        if (platform::KindOf(path) != platform::PathKind::Regular) continue;
        found.push_back(
            {path, match.captured(1), match.captured(2).isEmpty() ? 1 : match.captured(2).toInt()});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.sequence < b.sequence;
    });
    return found;
}

// Writes a checked copy of `source` under the working name `part`, then puts it in place under
// the first free name `nameFor(1)`, `nameFor(2)`, ...; a name in use is never replaced.
template <class NameFor>
QString WriteCheckedCopy(const QString& source, const QString& part, NameFor nameFor,
                         const QString& what) {
    QFile::remove(part);
    try {
        {
            Handle from = OpenFile(source, SQLITE_OPEN_READONLY);
            Handle to = OpenFile(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            CopyPages(from.get(), to.get(), what,
                      QDeadlineTimer(std::chrono::seconds(kFileCommandTimeout)),
                      QStringLiteral("%1: %2 is in use by another program").arg(what, source));
            // The copy keeps no write-ahead log: whoever opens it later, even only to read it,
            // leaves no -wal or -shm file beside it.
            char* failed = nullptr;
            if (sqlite3_exec(to.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, &failed) !=
                SQLITE_OK) {
                const QString reason = QString::fromUtf8(failed ? failed : "");
                sqlite3_free(failed);
                throw VelthornError(QStringLiteral("%1: %2").arg(what, reason));
            }
            QString damage;
            if (QuickCheck(to.get(), &damage) != Health::Sound) {
                throw VelthornError(
                    QStringLiteral("%1: the copy fails its check: %2").arg(what, damage));
            }
        }
        for (int n = 1; n < 1000; ++n) {
            const QString target = nameFor(n);
            if (target.isEmpty()) break;
            if (platform::KindOf(target) != platform::PathKind::Missing) continue;
            if (QFile::rename(part, target)) return target;
        }
        throw VelthornError(QStringLiteral("%1: no free name beside %2").arg(what, source));
    } catch (...) {
        QFile::remove(part);
        throw;
    }
}

}  // namespace

QStringList BackupsOf(const QString& databaseFile) {
    QStringList paths;
    for (const Found& backup : Matching(databaseFile, QStringLiteral(".bak"))) {
        // Every backup this tool writes is a database; anything else is not one of ours.
        if (IsSqliteFile(backup.path) || IsAccessFile(backup.path)) paths << backup.path;
    }
    return paths;
}

namespace {
// Working copies of a run that was killed while writing its backup are ours to clear.
void ClearStaleCopies(const QString& databaseFile) {
    for (const Found& stale : Matching(databaseFile, QStringLiteral(".bak.part")))
        QFile::remove(stale.path);
}

QString BackupName(const QString& stem, int n) {
    return n == 1 ? stem + QStringLiteral(".bak") : stem + QStringLiteral("-%1.bak").arg(n);
}

// The newest backups by their time stamps stay, and always the one just written, even when the
// clock was set back since the others were made.
void KeepNewest(const QString& databaseFile, const QString& written, int keep) {
    // The listing spells the folder its own way ("./Sarnovik.db..." for "Sarnovik.db"): the one
    // just written is told by what it is on disk, not by its spelling.
    QStringList others = BackupsOf(databaseFile);
    others.removeIf([&written](const QString& backup) {
        return QFileInfo(backup).canonicalFilePath() == QFileInfo(written).canonicalFilePath();
    });
    while (others.size() > keep - 1) {
        const QString old = others.takeFirst();
        QFile::remove(old);
        // With it what reading it left beside it (backups once kept a write-ahead log).
        for (const char* companion : {"-wal", "-shm"}) {
            if (platform::KindOf(old + QLatin1String(companion)) == platform::PathKind::Regular)
                QFile::remove(old + QLatin1String(companion));
        }
    }
}
}  // namespace

QString WriteBackup(const QString& databaseFile, const QDateTime& now, int keep) {
    ClearStaleCopies(databaseFile);
    const QString stem = databaseFile + QStringLiteral(".") + Stamp(now);
    const QString written = WriteCheckedCopy(
        databaseFile, stem + QStringLiteral(".bak.part"),
        [&stem](int n) { return BackupName(stem, n); },
        QStringLiteral("cannot write the backup of %1").arg(databaseFile));
    KeepNewest(databaseFile, written, keep);
    return written;
}

QString AccessLockFileOf(const QString& accessFile) {
    const QFileInfo info(accessFile);
    const bool accdb = info.suffix().compare(QStringLiteral("accdb"), Qt::CaseInsensitive) == 0;
    return info.dir().filePath(info.completeBaseName() +
                               (accdb ? QStringLiteral(".laccdb") : QStringLiteral(".ldb")));
}

namespace {
// A plain copy of `source` under the working name `part`, checked byte for byte; raises (leaving
// no working file) when it cannot be written or differs.
void CopyChecked(const QString& source, const QString& part, const QString& what) {
    QFile::remove(part);
    if (!QFile::copy(source, part)) {
        throw VelthornError(QStringLiteral("%1: cannot copy %2").arg(what, source));
    }
    QFile from(source), to(part);
    if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::ReadOnly) ||
        from.readAll() != to.readAll()) {
        to.close();
        QFile::remove(part);
        throw VelthornError(QStringLiteral("%1: the copy differs from %2").arg(what, source));
    }
}
}  // namespace

QString WriteAccessBackup(const QString& accessFile, const QDateTime& now, QString* lockFile,
                          int keep) {
    const QString lock = AccessLockFileOf(accessFile);
    if (platform::KindOf(lock) != platform::PathKind::Missing) {
        *lockFile = lock;
        return QString();
    }
    lockFile->clear();
    ClearStaleCopies(accessFile);
    const QString stem = accessFile + QStringLiteral(".") + Stamp(now);
    const QString part = stem + QStringLiteral(".bak.part");
    const QString what = QStringLiteral("cannot write the backup of %1").arg(accessFile);
    CopyChecked(accessFile, part, what);
    for (int n = 1; n < 1000; ++n) {
        const QString target = BackupName(stem, n);
        if (platform::KindOf(target) != platform::PathKind::Missing) continue;
        if (QFile::rename(part, target)) {
            KeepNewest(accessFile, target, keep);
            return target;
        }
    }
    QFile::remove(part);
    throw VelthornError(QStringLiteral("%1: no free name beside it").arg(what));
}

void CheckIntegrity(const QString& databaseFile) {
    QString found;
    if (HealthOf(databaseFile, &found, kFileCommandTimeout * 1000) != Health::Sound) {
        throw VelthornError(QStringLiteral("%1 is damaged: %2").arg(databaseFile, found));
    }
}

QString ProductVersion(const QString& databaseFile) {
    if (!IsSqliteFile(databaseFile)) {
        throw VelthornError(QStringLiteral("%1 is not a database file").arg(databaseFile));
    }
    Handle db = OpenFile(databaseFile, SQLITE_OPEN_READONLY);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT Ver FROM System", -1, &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        throw VelthornError(
            QStringLiteral("%1 is not a product database (no System table)").arg(databaseFile));
    }
    QString version;
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
        version =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    return version;
}

namespace {
// A path as the restore takes it: a link stands for the file it names.
QString ThroughLink(const QString& path) {
    if (platform::KindOf(path) != platform::PathKind::Link) return path;
    const QString target = QFileInfo(path).canonicalFilePath();
    return target.isEmpty() ? path : target;
}

// Opening a backup kept in write-ahead mode (as backups were written before they kept no log),
// even only to read it, leaves an empty -wal and a -shm beside it: those the restore made are
// removed when it ends.
class ReadsLeaveNothing {
  public:
    explicit ReadsLeaveNothing(const QString& file)
        : wal_(file + QStringLiteral("-wal")),
          shm_(file + QStringLiteral("-shm")),
          hadWal_(platform::KindOf(wal_) != platform::PathKind::Missing),
          hadShm_(platform::KindOf(shm_) != platform::PathKind::Missing) {}
    ~ReadsLeaveNothing() {
        const bool wal = platform::KindOf(wal_) == platform::PathKind::Regular;
        if (!hadWal_ && wal && QFileInfo(wal_).size() == 0) QFile::remove(wal_);
        if (!hadShm_ && platform::KindOf(wal_) == platform::PathKind::Missing &&
            platform::KindOf(shm_) == platform::PathKind::Regular) {
            QFile::remove(shm_);
        }
    }
    ReadsLeaveNothing(const ReadsLeaveNothing&) = delete;
    ReadsLeaveNothing& operator=(const ReadsLeaveNothing&) = delete;

  private:
    QString wal_, shm_;
    bool hadWal_, hadShm_;
};
}  // namespace

namespace {
// An Access file's backup put back as it is: over an Access file no program has open, or where
// the file is missing.
Restored RestoreAccessBackup(const QString& backupFile, const QString& databaseFile) {
    const QString what = QStringLiteral("cannot restore %1").arg(databaseFile);
    const platform::PathKind kind = platform::KindOf(databaseFile);
    if (kind != platform::PathKind::Missing &&
        (kind != platform::PathKind::Regular || !IsAccessFile(databaseFile))) {
        throw VelthornError(QStringLiteral("%1: the backup %2 is an Access file, and %3 is not "
                                           "one; nothing was restored")
                                .arg(what, backupFile, databaseFile));
    }
    const QString lock = AccessLockFileOf(databaseFile);
    if (platform::KindOf(lock) != platform::PathKind::Missing) {
        throw VelthornError(QStringLiteral("%1: it is open in another program (%2 is there); "
                                           "nothing was restored: close the program and run the "
                                           "restore again")
                                .arg(what, lock));
    }
    const QString part = databaseFile + QStringLiteral(".restore.part");
    CopyChecked(backupFile, part, what);
    const QString moved = platform::MoveIntoPlace(part, databaseFile);
    if (!moved.isEmpty()) {
        QFile::remove(part);
        throw VelthornError(QStringLiteral("%1: %2").arg(what, moved));
    }
    return Restored{};
}
}  // namespace

Restored RestoreBackup(const QString& backupGiven, const QString& databaseGiven,
                       int timeoutSeconds) {
    const QString backupFile = ThroughLink(backupGiven);
    switch (platform::KindOf(backupFile)) {
        case platform::PathKind::Regular:
            break;
        case platform::PathKind::Missing:
        case platform::PathKind::Link:  // to nothing
            throw VelthornError(QStringLiteral("backup not found: %1").arg(backupGiven));
        default:
            throw VelthornError(
                QStringLiteral("the backup %1 is not a plain file").arg(backupGiven));
    }
    const ReadsLeaveNothing cleared(backupFile);
    const QString databaseFile = ThroughLink(databaseGiven);
    const QString folder = QFileInfo(databaseFile).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        throw VelthornError(QStringLiteral("cannot restore %1: the folder %2 does not exist")
                                .arg(databaseGiven, QDir::toNativeSeparators(folder)));
    }
    if (platform::KindOf(databaseFile) == platform::PathKind::Link) {
        throw VelthornError(
            QStringLiteral("cannot restore %1: it is a link to nothing; name the product file "
                           "itself")
                .arg(databaseGiven));
    }
    ProductFileLock lock(databaseFile);
    QString holder;
    if (!lock.TryLock(&holder)) {
        throw VelthornError(QStringLiteral("%1 is being updated or restored (%2); restore it "
                                           "when that has ended")
                                .arg(databaseGiven, holder));
    }
    if (IsAccessFile(backupFile)) return RestoreAccessBackup(backupFile, databaseFile);
    CheckIntegrity(backupFile);
    Restored restored;
    restored.version = ProductVersion(backupFile);
    if (!schema::FindVersion(restored.version)) {
        throw VelthornError(QStringLiteral("%1 is not a product database of a supported version "
                                           "(its version is '%2')")
                                .arg(backupFile, restored.version));
    }
    const QString what = QStringLiteral("cannot restore %1").arg(databaseFile);
    const QString inUse = QStringLiteral(
                              "%1 is in use by another program: nothing was restored "
                              "after waiting %2 s; close the other program and run "
                              "the restore again")
                              .arg(databaseFile)
                              .arg(timeoutSeconds);
    bool sound = false;
    const platform::PathKind kind = platform::KindOf(databaseFile);
    if (kind == platform::PathKind::Regular) {
        // Another database is never taken for a damaged product file and replaced.
        if (IsAccessFile(databaseFile)) {
            throw VelthornError(QStringLiteral("%1: %2 is an Access database, not a product file "
                                               "this tool backs up; nothing was restored")
                                    .arg(what, databaseFile));
        }
        QString found;
        const Health health = HealthOf(databaseFile, &found, timeoutSeconds * 1000);
        if (health == Health::Busy) throw VelthornError(inUse);
        sound = health == Health::Sound;
        if (sound) {
            try {
                ProductVersion(databaseFile);
            } catch (const VelthornError& error) {
                throw VelthornError(QStringLiteral("%1: %2; nothing was restored: name the "
                                                   "product database file")
                                        .arg(what, error.message()));
            }
        }
    } else if (kind != platform::PathKind::Missing) {
        throw VelthornError(QStringLiteral("%1: %2 is not a plain file").arg(what, databaseFile));
    }
    if (sound) {
        // In place, page by page: programs that keep the file open see the restored state.
        const QDeadlineTimer deadline{std::chrono::seconds(timeoutSeconds)};
        Handle from = OpenFile(backupFile, SQLITE_OPEN_READONLY);
        Handle to = OpenFile(databaseFile, SQLITE_OPEN_READWRITE, 100);
        CopyPages(from.get(), to.get(), what, deadline, inUse);
        return restored;
    }
    if (platform::KindOf(databaseFile) == platform::PathKind::Regular) {
        // Kept, not lost: the damaged file and what SQLite kept beside it, renamed.
        const QString aside =
            databaseFile + QStringLiteral(".damaged-") + Stamp(QDateTime::currentDateTime());
        for (const char* companion : {"", "-wal", "-shm", "-journal"}) {
            const QString from = databaseFile + QLatin1String(companion);
            if (platform::KindOf(from) != platform::PathKind::Regular) continue;
            if (!QFile::rename(from, aside + QLatin1String(companion))) {
                throw VelthornError(
                    QStringLiteral("%1: the damaged file %2 cannot be set aside").arg(what, from));
            }
        }
        restored.setAside = aside;
    }
    WriteCheckedCopy(
        backupFile, databaseFile + QStringLiteral(".restore.part"),
        [&databaseFile](int n) {
            return n == 1 ? databaseFile : QString();  // only the file's own name
        },
        what);
    return restored;
}

}  // namespace velthorn::sql
