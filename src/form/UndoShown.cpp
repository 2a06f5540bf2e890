/*
 * Turns the rows an undo left untouched into a table of text for display. A heading row comes
 * first, then one row per column each line names, or one row for a line that names none. Each fate
 * is turned into its operator text by a private switch.
 */
#include "form/UndoShown.h"

#include "form/Texts.h"

namespace velthorn {

namespace {
QString FateShown(journal::RowFate fate) {
    switch (fate) {
        case journal::RowFate::LeftAlone:
            return texts::kFateLeftAlone;
        case journal::RowFate::AddedKept:
            return texts::kFateAddedKept;
        case journal::RowFate::AddedChanged:
            return texts::kFateAddedChanged;
        case journal::RowFate::IdentifierInUse:
            return texts::kFateIdentifierInUse;
        default:
            // Any fate without its own text shows an empty cell.
            return QString();
    }
}
}  // namespace

std::vector<QStringList> UndoLinesShown(const std::vector<journal::UndoLine>& lines) {
    std::vector<QStringList> rows;
    // With no lines there are no rows, not even the heading row.
    if (lines.empty()) return rows;
    QStringList headings;
    for (const QString& heading : texts::kUndoHeadings)
        headings << heading;
    rows.push_back(headings);
    for (const journal::UndoLine& line : lines) {
        const QString fate = FateShown(line.fate);
        if (line.columns.empty()) {
            // With no column named, the column and old value cells stay empty.
            rows.push_back({line.table, line.key, fate, QString(), QString(),
                            line.rowGone ? texts::kRowGone : QString()});
            continue;
        }
        for (const journal::ColumnNow& column : line.columns) {
            rows.push_back({line.table, line.key, fate, column.column, column.left,
                            line.rowGone ? texts::kRowGone : column.now});
        }
    }
    return rows;
}

}  // namespace velthorn
