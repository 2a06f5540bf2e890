/*
 * Builds a JournalTarget from the command-line options: file or server, the connection settings
 * copied from the options, and the journal's place, derived from the trimmed data path or from the
 * server and database names. Lock takes the product file's lock for file targets only and keeps it
 * for the target's lifetime.
 */
#include "app/JournalTarget.h"

#include "base/Text.h"
#include "journal/JournalPlace.h"

namespace velthorn::app {

JournalTarget TargetOf(const Options& options) {
    JournalTarget target;
    // Without --server the target is a file, even when no data path was given.
    target.file = !options.serverGiven;
    target.settings.accessFile = target.file;
    // The trimmed path is the one locked, opened and used to find the journal.
    target.settings.dataPath = TrimBlanks(options.data);
    target.settings.server = options.server;
    target.settings.database = options.database;
    target.settings.login = options.login;
    target.settings.password = options.password;
    // The server-machine setting is the inverse of --client-machine.
    target.settings.serverMachine = !options.clientMachine;
    target.journal = target.file ? journal::JournalOfFile(target.settings.dataPath)
                                 : journal::JournalOfServer(options.server, options.database);
    return target;
}

bool JournalTarget::Lock(QString* why) {
    if (!file) return true;
    // Held in lock_, so the lock lasts as long as this target does.
    lock_ = std::make_unique<sql::ProductFileLock>(settings.dataPath);
    if (lock_->TryLock(why)) return true;
    // A lock not taken is dropped, leaving lock_ empty.
    lock_.reset();
    return false;
}

}  // namespace velthorn::app
