#pragma once
// Where a product database's journal is kept: beside a product file, under a name of its own
// (Sarnovik.db.velthorn-log: neither one of SQLite's companion files, -journal, -wal, -shm, nor
// a backup's name); for a server's database in the user's data folder, one file per server and
// database (the folder may be named by VELTHORN_JOURNAL_DIR instead, as tests do).
#include <QString>

namespace velthorn::journal {

inline const QString kJournalSuffix = QStringLiteral(".velthorn-log");
inline const char kJournalDirVariable[] = "VELTHORN_JOURNAL_DIR";
// Set, a run keeps no journal: only for the benchmark that measures what the journal costs.
inline const char kBenchWithoutJournal[] = "VELTHORN_BENCH_WITHOUT_JOURNAL";

// The journal of a product file, by the file's real name (a link stands for the file it names).
QString JournalOfFile(const QString& productFile);
// The journal of a database on a server.
QString JournalOfServer(const QString& server, const QString& database);
// A text made fit to be part of a file name on every system: letters, digits, '.', '-' and '_'
// stay, every other character is written as %XX of its UTF-8 bytes; lower case throughout (a
// server's names are not told apart by case).
QString SafeFileName(const QString& text);

}  // namespace velthorn::journal
