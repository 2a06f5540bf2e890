/*
 * Gives SheetRow's lookups: a column out of range gets one shared empty cell, and blank() accepts
 * only U+0020 spaces, so a tab counts as content.
 */
#include "office/SheetRows.h"

namespace velthorn::office {

const SheetCell& SheetRow::at(qsizetype column) const {
    // Static, so the reference that is returned stays valid after the call.
    static const SheetCell kEmpty;
    if (column < 0 || column >= static_cast<qsizetype>(cells.size())) return kEmpty;
    return cells[static_cast<size_t>(column)];
}

bool SheetRow::blank() const {
    for (const SheetCell& cell : cells) {
        // A faulty cell counts as content even when its text is empty.
        if (cell.faulty()) return false;
        for (QChar c : cell.text) {
            if (c != u' ') return false;
        }
    }
    return true;
}

qsizetype SheetRow::firstFaulty() const {
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].faulty()) return static_cast<qsizetype>(i);
    }
    return -1;
}

}  // namespace velthorn::office
