#pragma once
// Which engine a run takes.
#include <QString>
#include <memory>

#include "merge/MergeEngine.h"

namespace velthorn::merge {

// The bulk engine where the product connection's dialect takes its statements, unless the rows
// are asked for in turn; else the row-by-row engine. `chosen` says which and why, for the trace;
// `batchRows` is the bulk engine's batch where it is more than 0 (tests make it small).
std::unique_ptr<MergeEngine> MakeEngine(MergeContext& context, bool rowByRow, QString* chosen,
                                        int batchRows = 0);

}  // namespace velthorn::merge
