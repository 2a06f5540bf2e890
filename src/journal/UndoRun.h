#pragma once
// An undo as the command line and the window carry it out: the run it puts back chosen and
// checked against the journal, then put back through a connection of its own, backed up first
// and journalled itself (so that it can be undone), or tried and rolled back as a preview. The
// caller holds the product file's lock.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "journal/JournalRun.h"
#include "journal/JournalStore.h"
#include "journal/RowChange.h"
#include "journal/Undo.h"
#include "sql/Connection.h"

namespace velthorn::journal {

// The run to put back and what it changed.
struct UndoPlan {
    RunRecord record;
    std::vector<RowChange> changes;
};

// The run `which` names in the journal ("last": the newest that was not put back already, else
// its number), refused with the reason when it cannot be put back. A run that did not finish has
// its last entry settled against the product first.
UndoPlan PlanUndo(const QString& journalPath, const QString& which, const ProductOpener& open);

struct UndoDone {
    UndoResult result;
    QString backup;        // the product file's copy made first; empty for none
    int64_t run = 0;       // the undo's own run in the journal; 0 for a preview
    bool rowsSeen = true;  // whether the undo's own rows were journalled
};

// Puts the plan's run back. `open` opens the product database as a run opens it; `productFile`
// names a file to back up first (empty: a server's database). A preview is rolled back at the
// end and leaves no record.
UndoDone CarryOutUndo(const UndoPlan& plan, const QString& journalPath, const QString& productFile,
                      bool removeAdded, bool preview, const ProductOpener& open);

}  // namespace velthorn::journal
