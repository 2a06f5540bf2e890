#pragma once
// What one update run did, counted as it goes.
#include <QString>
#include <cstdint>
#include <optional>

#include "form/SupplierFiles.h"
#include "merge/MergeContext.h"

namespace velthorn {

// The merge's counts, and what the run did around them.
struct RunSummary : merge::MergeCounts {
    std::optional<PreparedSupplierFile> prepared;  // the supplier's file prepared first
    bool preview = false;                          // the run was undone at its end
    QString backupFile;                            // the copy written before the run
    QString backupSkippedFor;     // no copy: the lock file of the program that has the file open
    QString journalFile;          // the journal that holds the run
    int64_t journalRun = 0;       // the run's number in it
    bool journalRowsSeen = true;  // false: it holds no row of the run

    // The summary as the operator reads it, a line per count.
    QString Text() const;
};

// What became of a supplier's rows, a line per count.
QString PreparedText(const PreparedSupplierFile& prepared);

}  // namespace velthorn
