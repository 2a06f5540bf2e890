#pragma once
// Which engine a run takes.
#include <QString>
#include <memory>

#include "merge/BulkOptions.h"
#include "merge/MergeEngine.h"

namespace velthorn::merge {

// The bulk engine where the product connection's dialect takes its statements, unless the rows
// are asked for in turn; else the row-by-row engine. `chosen` says which and why, for the trace.
std::unique_ptr<MergeEngine> MakeEngine(MergeContext& context, bool rowByRow, QString* chosen,
                                        const BulkOptions& options = {});

}  // namespace velthorn::merge
