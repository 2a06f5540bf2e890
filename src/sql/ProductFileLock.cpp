#include "sql/ProductFileLock.h"

namespace velthorn::sql {

QString ProductFileLock::LockFileOf(const QString& databaseFile) {
    return databaseFile + QStringLiteral(".velthorn-lock");
}

ProductFileLock::ProductFileLock(const QString& databaseFile)
    : path_(LockFileOf(databaseFile)), lock_(std::make_unique<QLockFile>(path_)) {
    // Only a lock whose process is gone is stale: a long run holds its lock for its whole length.
    lock_->setStaleLockTime(0);
}

ProductFileLock::~ProductFileLock() {
    Unlock();
}

bool ProductFileLock::TryLock(QString* why) {
    if (lock_->isLocked()) return true;
    if (lock_->tryLock(0)) return true;
    if (lock_->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, application;
        if (lock_->getLockInfo(&pid, &host, &application)) {
            *why = QStringLiteral("process %1 (%2) on %3 holds %4")
                       .arg(pid)
                       .arg(application.isEmpty() ? QStringLiteral("velthorn") : application,
                            host.isEmpty() ? QStringLiteral("this machine") : host, path_);
        } else {
            *why = QStringLiteral("another process holds %1").arg(path_);
        }
    } else {
        *why = QStringLiteral("the lock file %1 cannot be made").arg(path_);
    }
    return false;
}

void ProductFileLock::Unlock() {
    if (lock_ && lock_->isLocked()) lock_->unlock();
}

}  // namespace velthorn::sql
