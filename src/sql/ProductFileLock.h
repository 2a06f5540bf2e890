#pragma once
// One update run or restore at a time per product file: a lock file beside the database
// (FILE.velthorn-lock), taken at once or refused. A killed process leaves no stuck lock: a lock
// whose process is gone is stale and taken over.
#include <QLockFile>
#include <QString>
#include <memory>

namespace velthorn::sql {

class ProductFileLock {
  public:
    explicit ProductFileLock(const QString& databaseFile);
    ~ProductFileLock();
    ProductFileLock(const ProductFileLock&) = delete;
    ProductFileLock& operator=(const ProductFileLock&) = delete;

    // Takes the lock without waiting. False when another process holds it, or the lock file
    // cannot be made; `why` then says which process or what failed.
    bool TryLock(QString* why);
    void Unlock();

    static QString LockFileOf(const QString& databaseFile);

  private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace velthorn::sql
