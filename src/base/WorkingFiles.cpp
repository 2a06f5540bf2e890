/*
 * Keeps one process-wide list of paths without duplicates. Remove only forgets a path, while
 * RemoveAll deletes each path with its SQLite companions and empties the list.
 */
#include "base/WorkingFiles.h"

#include <QFile>
#include <QStringList>

namespace velthorn::WorkingFiles {

namespace {
QStringList& Listed() {
    static QStringList files;
    return files;
}
}  // namespace

void Add(const QString& path) {
    if (!Listed().contains(path)) Listed() << path;
}

void Remove(const QString& path) {
    Listed().removeAll(path);
}

void RemoveAll() {
    for (const QString& path : Listed()) {
        // Removal failures are ignored; a companion that is missing is simply skipped.
        for (const char* companion : {"", "-journal", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(companion));
    }
    Listed().clear();
}

}  // namespace velthorn::WorkingFiles
