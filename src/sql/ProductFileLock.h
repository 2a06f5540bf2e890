#pragma once
// One update run or restore at a time per product file: lock files taken at once or refused. The
// file is known by its real name, whatever link it was named through, and an existing file also
// by its identity on disk, which every hard link to it shares: a lock beside the real name
// (FILE.velthorn-lock) and one in the temporary folder named by that identity. A killed process
// leaves no stuck lock: a lock whose process is gone is stale and taken over, and so is a lock
// file, some seconds old, that names no process (its holder was killed while making it).
#include <QLockFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace velthorn::sql {

class ProductFileLock {
  public:
    explicit ProductFileLock(const QString& databaseFile);
    ~ProductFileLock();
    ProductFileLock(const ProductFileLock&) = delete;
    ProductFileLock& operator=(const ProductFileLock&) = delete;

    // Takes the locks without waiting. False when another process holds one, or a lock file
    // cannot be made; `why` then says which process or what failed. Nothing is held then.
    bool TryLock(QString* why);
    void Unlock();

    // The lock file beside the product file's real name.
    static QString LockFileOf(const QString& databaseFile);
    // Every lock file of the product file (beside it, and by its identity while it exists).
    static QStringList LockFilesOf(const QString& databaseFile);

  private:
    struct Held {
        QString path;
        std::unique_ptr<QLockFile> lock;
    };
    std::vector<Held> locks_;
};

}  // namespace velthorn::sql
