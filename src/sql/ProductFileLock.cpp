#include "sql/ProductFileLock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "base/Platform.h"

namespace velthorn::sql {

namespace {
// The file's name with every link resolved; for a missing file (a restore may write it anew),
// its folder's real name and the file's name.
QString RealName(const QString& databaseFile) {
    const QFileInfo info(databaseFile);
    const QString real = info.canonicalFilePath();
    if (!real.isEmpty()) return real;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty()) return QDir(folder).filePath(info.fileName());
    return QDir::cleanPath(info.absoluteFilePath());
}

// A holder writes its process, program and host into the lock file the moment it has made it.
// A lock file without them that is older than this was left by a holder killed in between (or
// is no lock at all): it would never count as stale, and is taken over.
constexpr qint64 kUnreadableLockSeconds = 10;

bool TakeOverUnreadable(QLockFile& lock, const QString& path) {
    qint64 pid = 0;
    QString host, application;
    if (lock.getLockInfo(&pid, &host, &application)) return false;
    const QDateTime changed = QFileInfo(path).lastModified();
    if (!changed.isValid() ||
        qAbs(changed.secsTo(QDateTime::currentDateTime())) < kUnreadableLockSeconds) {
        return false;
    }
    return lock.removeStaleLockFile() && lock.tryLock(0);
}
}  // namespace

QString ProductFileLock::LockFileOf(const QString& databaseFile) {
    return RealName(databaseFile) + QStringLiteral(".velthorn-lock");
}

QStringList ProductFileLock::LockFilesOf(const QString& databaseFile) {
    QStringList files{LockFileOf(databaseFile)};
    const QString identity = platform::FileIdentity(databaseFile);
    if (!identity.isEmpty()) {
        files << QDir(QDir::tempPath())
                     .filePath(QStringLiteral("velthorn-%1.velthorn-lock").arg(identity));
    }
    return files;
}

ProductFileLock::ProductFileLock(const QString& databaseFile) {
    for (const QString& file : LockFilesOf(databaseFile)) {
        auto lock = std::make_unique<QLockFile>(file);
        // Only a lock whose process is gone is stale: a long run holds its lock for its whole
        // length.
        lock->setStaleLockTime(0);
        locks_.push_back({file, std::move(lock)});
    }
}

ProductFileLock::~ProductFileLock() {
    Unlock();
}

bool ProductFileLock::TryLock(QString* why) {
    for (const auto& [path, lock] : locks_) {
        if (lock->isLocked() || lock->tryLock(0)) continue;
        if (lock->error() == QLockFile::LockFailedError && TakeOverUnreadable(*lock, path))
            continue;
        if (lock->error() == QLockFile::LockFailedError) {
            qint64 pid = 0;
            QString host, application;
            if (lock->getLockInfo(&pid, &host, &application)) {
                *why = QStringLiteral("process %1 (%2) on %3 holds %4")
                           .arg(pid)
                           .arg(application.isEmpty() ? QStringLiteral("velthorn") : application,
                                host.isEmpty() ? QStringLiteral("this machine") : host, path);
            } else {
                *why = QStringLiteral("another process holds %1").arg(path);
            }
        } else {
            *why = QStringLiteral("the lock file %1 cannot be made").arg(path);
        }
        Unlock();
        return false;
    }
    return true;
}

void ProductFileLock::Unlock() {
    for (const Held& held : locks_) {
        if (held.lock->isLocked()) held.lock->unlock();
    }
}

}  // namespace velthorn::sql
