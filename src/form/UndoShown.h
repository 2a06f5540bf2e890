#pragma once
// The rows an undo did not simply put back, as the operator reads them: the headings, then a row
// per column it left (or per row, where no column is named).
#include <QStringList>
#include <vector>

#include "journal/Undo.h"

namespace velthorn {

std::vector<QStringList> UndoLinesShown(const std::vector<journal::UndoLine>& lines);

}  // namespace velthorn
