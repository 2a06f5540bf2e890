#pragma once
// Which cell of a supplier's row fills which list column, from the file's heading row: the
// headings a profile names first, then the columns' own names, then the common headings of
// ColumnAliases; each heading fills one column at most.
#include <QString>
#include <QStringList>
#include <array>
#include <map>

#include "office/SheetRows.h"
#include "prepare/ListColumns.h"

namespace velthorn::prepare {

class ColumnMap {
  public:
    // `named`: headings a profile gives, by column; an empty heading says the file has no such
    // column. Raises, naming the headings found, when a named heading is not there or the file
    // has no PartNO or no Price column.
    ColumnMap(const office::SheetRow& headingRow, const std::map<ListColumn, QString>& named)
        : ColumnMap(headingRow, named, true) {}
    // The same matching without the checks: a heading the profile names that the row lacks, and
    // a missing PartNO or Price, leave the column without a cell. What the window shows before the
    // operator chooses.
    static ColumnMap Matched(const office::SheetRow& headingRow,
                             const std::map<ListColumn, QString>& named) {
        return ColumnMap(headingRow, named, false);
    }

    // The column's cell in a row (0-based), or -1 when the file has none.
    qsizetype index(ListColumn column) const { return index_[static_cast<size_t>(column)]; }
    // The column as a rejected row names it: the file's heading, with the list column's name
    // beside it when they differ ("ราคาตั้ง (Price)").
    QString Label(ListColumn column) const;
    // A cell of a row (0-based) as a rejected row names its column: the list column's label when
    // the cell fills one, else the file's heading, else the spreadsheet's column letter.
    QString LabelOf(qsizetype cell) const;
    // The headings of the file that fill no list column, each with its column letter
    // ("'Thai Name' (C)").
    QStringList Unused() const;

  private:
    ColumnMap(const office::SheetRow& headingRow, const std::map<ListColumn, QString>& named,
              bool strict);

    std::array<qsizetype, kListColumns.size()> index_;
    std::array<QString, kListColumns.size()> heading_;
    QStringList headings_;  // the heading row, cell by cell, trimmed
};

}  // namespace velthorn::prepare
