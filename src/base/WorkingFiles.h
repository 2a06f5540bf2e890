#pragma once
// Files the program writes under working names until they are complete (a price list being
// prepared, a copy being made): each is removed by its writer when it fails, and here, all at
// once, where the program is ended in the middle of the work (the window closed, which ends the
// program at once), so that no half file is left beside the operator's files.
#include <QString>

namespace velthorn::WorkingFiles {

// The file, and the -journal, -wal and -shm files SQLite may keep beside it.
void Add(const QString& path);
void Remove(const QString& path);
// Removes every file still listed; for the moment the program ends.
void RemoveAll();

}  // namespace velthorn::WorkingFiles
