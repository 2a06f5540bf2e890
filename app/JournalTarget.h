#pragma once
// The product database the journal's commands work on, as --data or --server names it: how to
// open it (as the run opens it), where its journal is, and, for a file, its lock (one run,
// restore or undo at a time).
#include <QString>
#include <memory>

#include "app/CommandLine.h"
#include "db/DataConnection.h"
#include "sql/ProductFileLock.h"

namespace velthorn::app {

struct JournalTarget {
    bool file = true;
    db::DataSettings settings;
    QString journal;

    // Takes the product file's lock; false, with the holder in `why`, when another run, restore
    // or undo has it. A server's database is the server's to guard: always true.
    bool Lock(QString* why);

  private:
    std::unique_ptr<sql::ProductFileLock> lock_;
};

JournalTarget TargetOf(const Options& options);

}  // namespace velthorn::app
