#pragma once
// What a run changed, as a workbook (velthorn --changes, and the window's menu): a summary sheet
// (the run, its list, its counts, and a chart of how many prices moved by how much), then the
// prices that went up, those that went down, the new parts, the changed names and replacement
// numbers, and the report lines that still differed. Thai headings, frozen and filtered; amounts
// and counts as numbers.
#include <QString>

#include "journal/RunChanges.h"

namespace velthorn {

// The run's outcome as the operator reads it.
QString OutcomeShown(const QString& outcome);

// Writes the workbook whole or not at all; raises with the reason on failure.
void WriteChangesWorkbook(const QString& path, const journal::RunChanges& changes);

}  // namespace velthorn
