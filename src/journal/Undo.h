#pragma once
// A run put back: every row it updated gets its values from before the run, every row it deleted
// comes back, each only where the row still holds exactly what the run left there; a row changed
// since (by a later run, by the shop's application) is left as it is and listed. The rows it added
// stay and are listed, or, when asked, go where they are still as the run added them. The
// identifier counter and pool of a part table come back only where the part table agrees: no part
// left above the counter's old value, no part holding an identifier put back in the pool.
#include <QString>
#include <vector>

#include "journal/JournalStore.h"
#include "journal/RowChange.h"
#include "sql/Connection.h"

namespace velthorn::journal {

enum class RowFate {
    PutBack,          // as before the run
    LeftAlone,        // changed since: left as it is
    AddedKept,        // added by the run, kept (not asked to remove)
    AddedRemoved,     // added by the run, removed
    AddedChanged,     // added by the run and changed since: kept
    IdentifierInUse,  // a counter or pool row a part still relies on: left as it is
};

// A column of a row the undo left: what the run left there, and what is there now.
struct ColumnNow {
    QString column;
    QString left;  // as the operator reads it
    QString now;   // empty text too when the row is gone (rowGone says so)
};

// A row the undo did not simply put back, for the list the operator reads.
struct UndoLine {
    QString table;
    QString key;  // the key's values ("17", "5, 12")
    RowFate fate;
    bool rowGone = false;  // no row of the key is there any more
    std::vector<ColumnNow> columns;
};

struct UndoResult {
    RunCounts counts;
    std::vector<UndoLine> lines;
};

// Puts the run's changes back through the connection, in one transaction: all of it or none.
UndoResult PutBack(sql::Connection& connection, const std::vector<RowChange>& changes,
                   bool removeAdded);

}  // namespace velthorn::journal
