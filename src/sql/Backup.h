#pragma once
// Copies of the product file: written before a run changes it, put back on request. SQLite's
// online backup makes them, so a copy is consistent even while other programs use the file.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace velthorn::sql {

inline constexpr int kBackupsKept = 5;

// Writes FILE.YYYYMMDD-HHMMSS.bak beside the file (FILE.YYYYMMDD-HHMMSS-N.bak when a run of the
// same second has that name), under a working name until it is complete and checked, and keeps
// the newest `keep` backups of the file: the one just written always, and the others by the time
// stamp in their names. Returns the new backup's path; raises when it cannot be written or its
// check fails, leaving no file under a backup's name. A backup keeps no write-ahead log, so that
// reading it later leaves no -wal or -shm file beside it.
QString WriteBackup(const QString& databaseFile, const QDateTime& now, int keep = kBackupsKept);

// An Access file gets the same backups, copied as they are: only while no program has the file
// open (its lock file, Sarnovik.laccdb beside Sarnovik.accdb or Sarnovik.ldb beside Sarnovik.mdb,
// is not there), as a copy of a file being written is no copy to go back to. Returns the new
// backup's path, or nothing with `lockFile` set to the lock file found; raises when the copy
// cannot be written.
QString WriteAccessBackup(const QString& accessFile, const QDateTime& now, QString* lockFile,
                          int keep = kBackupsKept);
// The lock file an Access database has beside it while it is open.
QString AccessLockFileOf(const QString& accessFile);

// The backups of exactly this file, by the names this tool gives them (matched literally; an
// operator's own copies with other names are not among them), oldest first by their time stamp.
// Each is a database (SQLite or Access), as every backup this tool writes is.
QStringList BackupsOf(const QString& databaseFile);

// Raises, naming the file and what SQLite found, unless it is a SQLite database that passes
// PRAGMA quick_check.
void CheckIntegrity(const QString& databaseFile);

// The schema version of a product database file; raises when the file is not one.
QString ProductVersion(const QString& databaseFile);

struct Restored {
    QString version;   // the version the backup holds
    QString setAside;  // where a damaged product file was moved, empty when none was
};

// Puts a backup back in place of the file. The backup is checked first (a sound SQLite file, a
// product database of a supported version); the product file may be missing or damaged (a
// damaged one is kept beside it, renamed), but another sound database (a price list) or an
// Access file is never replaced by it. An Access file's backup goes back as it is, in place of
// the Access file (or where it is missing), while no program has that file open. A link, given for
// either, stands for the file it names. A product file that another program holds is waited for up
// to `timeoutSeconds`, then the restore stops and says so. Raises, changing nothing, when anything
// is wrong. One run or restore at a time per product file.
Restored RestoreBackup(const QString& backupGiven, const QString& databaseGiven,
                       int timeoutSeconds);

}  // namespace velthorn::sql
