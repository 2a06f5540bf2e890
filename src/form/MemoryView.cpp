/*
 * Keeps a screen's state in hash tables and a grid of string rows, so the form runs without
 * widgets. Setters store values, the two option buttons stay exclusive, and the grid's rows,
 * widths and alignments follow its column count.
 */
#include "form/MemoryView.h"

#include "base/Error.h"

namespace velthorn {

MemoryView::MemoryView() {
    // The controls' designed initial values; the form's opening steps set the rest.
    values_[Control::optAccess] = 1;
    values_[Control::chkComType] = 1;
    GridSetCols(2);
    GridSetRows(2);
}

void MemoryView::SetValue(Control control, int value) {
    values_[control] = value;
    // optAccess and optSQL act as one group: setting either to 1 clears the other, and setting
    // either to 0 selects the other.
    if (control == Control::optAccess) values_[Control::optSQL] = value ? 0 : 1;
    if (control == Control::optSQL) values_[Control::optAccess] = value ? 0 : 1;
}

void MemoryView::GridClear() {
    for (auto& row : cells_)
        row.fill(QString());
}

void MemoryView::GridSetCols(int cols) {
    cols_ = cols;
    for (auto& row : cells_)
        row.resize(cols);
    widths_.resize(cols);
    alignments_.resize(cols);
}

void MemoryView::GridSetRows(int rows) {
    // Added rows take the current column count, so a column change must come before rows are
    // added.
    cells_.resize(rows, QVector<QString>(cols_));
}

void MemoryView::GridSetFixed(int rows, int cols) {
    fixedRows_ = rows;
    fixedCols_ = cols;
}

void MemoryView::GridSetColWidth(int col, int twips) {
    widths_[col] = twips;
}

void MemoryView::GridSetColAlignment(int col, int alignment) {
    alignments_[col] = alignment;
}

void MemoryView::GridSetText(int row, int col, const QString& text) {
    // Writes outside the grid raise, whereas GridText returns an empty string for the same cells.
    if (row < 0 || row >= cells_.size() || col < 0 || col >= cols_) {
        throw VelthornError(QStringLiteral("grid cell %1, %2 is out of range").arg(row).arg(col));
    }
    cells_[row][col] = text;
}

QString MemoryView::GridText(int row, int col) const {
    if (row < 0 || row >= cells_.size() || col < 0 || col >= cols_) return QString();
    return cells_[row][col];
}

}  // namespace velthorn
