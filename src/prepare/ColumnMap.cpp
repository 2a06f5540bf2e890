/*
 * Builds a cell-to-column mapping from one heading row in three passes of falling priority:
 * profile headings, then column names, then aliases. Each pass claims the first cell not yet taken
 * whose key matches. The stored indices and trimmed headings then answer the label and
 * unused-heading queries. The strict form throws with the found headings listed; the lenient form
 * only leaves unmatched columns at -1.
 */
#include "prepare/ColumnMap.h"

#include <QStringList>

#include "base/Error.h"
#include "base/Text.h"
#include "office/CellValues.h"
#include "prepare/ColumnAliases.h"

namespace velthorn::prepare {

namespace {
// Lists the row's non-blank headings, quoted and comma-joined, for error messages; a row without
// any says "it is empty".
QString Found(const office::SheetRow& row) {
    QStringList headings;
    for (const office::SheetCell& cell : row.cells) {
        if (!TrimBlanks(cell.text).isEmpty())
            headings << QStringLiteral("'%1'").arg(TrimBlanks(cell.text));
    }
    return headings.isEmpty()
               ? QStringLiteral("it is empty")
               : QStringLiteral("its headings: ") + headings.join(QStringLiteral(", "));
}
}  // namespace

ColumnMap::ColumnMap(const office::SheetRow& headingRow, const std::map<ListColumn, QString>& named,
                     bool strict) {
    // -1 marks a column with no cell; index() returns it unchanged.
    index_.fill(-1);
    std::vector<QString> keys;
    for (const office::SheetCell& cell : headingRow.cells) {
        keys.push_back(HeadingKey(cell.text));
        headings_ << TrimBlanks(cell.text);
    }
    // taken stops one cell from filling two columns. settled stops a later pass from filling a
    // column that the profile or an earlier pass already decided.
    std::vector<bool> taken(keys.size(), false);
    std::array<bool, kListColumns.size()> settled{};
    // Takes the leftmost untaken cell with this key, so among duplicate headings the first wins
    // and the next duplicate stays free for another column. An empty key never matches, so blank
    // cells are never claimed.
    const auto claim = [&](ListColumn column, const QString& key) {
        if (key.isEmpty()) return false;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!taken[i] && keys[i] == key) {
                taken[i] = true;
                index_[static_cast<size_t>(column)] = static_cast<qsizetype>(i);
                heading_[static_cast<size_t>(column)] = TrimBlanks(headingRow.cells[i].text);
                settled[static_cast<size_t>(column)] = true;
                return true;
            }
        }
        return false;
    };
    const QString where = QStringLiteral("the heading row (row %1)").arg(headingRow.number);
    // A profile entry settles its column even when its heading is blank or not in the row. So the
    // name and alias passes never fill a column the profile spoke for; in lenient mode such a
    // column just stays at -1.
    for (const auto& [column, heading] : named) {
        settled[static_cast<size_t>(column)] = true;
        if (heading.trimmed().isEmpty()) continue;
        if (!claim(column, HeadingKey(heading)) && strict) {
            throw VelthornError(
                QStringLiteral("the profile names the heading '%1' for %2, which %3 "
                               "does not have; %4")
                    .arg(heading, ColumnName(column), where, Found(headingRow)));
        }
    }
    for (ListColumn column : kListColumns) {
        if (!settled[static_cast<size_t>(column)]) claim(column, HeadingKey(ColumnName(column)));
    }
    for (const ColumnAlias& alias : ColumnAliases()) {
        if (!settled[static_cast<size_t>(alias.column)])
            claim(alias.column, HeadingKey(alias.heading));
    }
    // Checked only after all three passes, so a PartNO or Price found by its name or an alias
    // meets the requirement.
    for (ListColumn column : {ListColumn::PartNO, ListColumn::Price}) {
        if (strict && index(column) < 0) {
            throw VelthornError(QStringLiteral("%1 has no %2 column; %3. Name its heading in a "
                                               "profile ([columns] %2=...)")
                                    .arg(where, ColumnName(column), Found(headingRow)));
        }
    }
}

// Tries the list columns first, then the trimmed heading text, then the column reference for row 1
// with its trailing "1" chopped off, leaving the column letter.
QString ColumnMap::LabelOf(qsizetype cell) const {
    for (ListColumn column : kListColumns) {
        if (index(column) == cell) return Label(column);
    }
    const QString heading = headings_.value(cell);
    if (!heading.isEmpty()) return heading;
    return office::CellReference(cell, 1).chopped(1);
}

// A non-blank heading counts as unused when no list column's index points at its cell; blank
// headings are never reported.
QStringList ColumnMap::Unused() const {
    QStringList unused;
    for (qsizetype i = 0; i < headings_.size(); ++i) {
        if (headings_[i].isEmpty()) continue;
        bool used = false;
        for (ListColumn column : kListColumns)
            used = used || index(column) == i;
        if (!used) {
            unused << QStringLiteral("'%1' (%2)")
                          .arg(headings_[i], office::CellReference(i, 1).chopped(1));
        }
    }
    return unused;
}

QString ColumnMap::Label(ListColumn column) const {
    const QString& heading = heading_[static_cast<size_t>(column)];
    const QString name = ColumnName(column);
    // Compares keys, so a file heading such as "PRICE." shows as plain "Price" rather than "PRICE.
    // (Price)".
    if (heading.isEmpty() || HeadingKey(heading) == HeadingKey(name)) return name;
    return heading + QStringLiteral(" (") + name + u')';
}

}  // namespace velthorn::prepare
