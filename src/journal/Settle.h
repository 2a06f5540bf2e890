#pragma once
// The last entry of a run that did not finish (killed, failed) was written to the journal just
// before its commit; whether the commit happened is read from the product database: the rows it
// wrote hold either its values after (it happened) or its values before (it did not).
#include <vector>

#include "journal/JournalStore.h"
#include "journal/RowChange.h"
#include "sql/Connection.h"

namespace velthorn::journal {

// Whether the product holds these changes: true unless every row that tells holds what it held
// before them (a row changed since tells nothing either way).
bool ChangesHappened(sql::Connection& connection, const std::vector<RowChange>& changes);

// Folds the run's last entry into its changes where it happened, drops it where not. A run no
// hook showed that ended before its tables were compared with their image is compared now.
void SettleLastEntry(JournalStore& store, int64_t run, sql::Connection& connection);

}  // namespace velthorn::journal
