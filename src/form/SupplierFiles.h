#pragma once
// A supplier's own file named where the price list belongs: the run has it prepared into a price
// list beside it first. The form knows only this much of the work; prepare/ does it, and the
// screen shows the file's first rows so that the operator can say which heading fills which list
// column before anything is written.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace velthorn {

// What the screen shows of a supplier's file before it is prepared.
struct SupplierPreview {
    QString file;     // the supplier's file
    QString list;     // the price list it becomes, beside it
    QString profile;  // the supplier's profile: read when there, written with the choice
    bool profileFound = false;
    QStringList headings;      // the heading row, cell by cell
    QList<QStringList> rows;   // the first rows below it, cell by cell (as many cells as headings)
    QStringList columns;       // the list columns a heading can fill, by their own names
    QStringList columnLabels;  // the same as the screen names them
    QStringList required;      // of them, those a price list cannot do without
    // Per heading, the list column it fills (one of `columns`), or empty when it fills none. The
    // screen may change it; a list column is filled by one heading at most.
    QStringList chosen;
    QStringList found;  // `chosen` as the profile or the headings gave it
    // Per heading, whether it can be chosen at all: a blank or repeated heading cannot be named in
    // a profile.
    QList<bool> choosable;
};

// What preparing the file came to.
struct PreparedSupplierFile {
    QString list;         // the prepared price list, beside the supplier's file
    QString rejectsFile;  // the rows not taken, with the reason
    qint64 read = 0;
    qint64 written = 0;
    qint64 rejected = 0;
    int chunks = 0;
};

class SupplierFiles {
  public:
    virtual ~SupplierFiles() = default;

    // Whether the file is a supplier's own file (a workbook, or text named as one) rather than a
    // price list (a database file), told from its content first.
    virtual bool IsSupplierFile(const QString& path) const = 0;
    // The file's headings and first rows, with the list column each heading fills by the
    // supplier's profile beside the file or by the headings themselves. `brand` names the price
    // list that will be written. Raises with the reason when the file cannot be read or the list
    // cannot be written where it belongs.
    virtual SupplierPreview Preview(const QString& path, const QString& brand) = 0;
    // Prepares the whole file with the columns chosen, keeps the choice as the supplier's profile
    // and says what became of the rows; the rows not taken are listed beside the file. When no
    // row could be taken, neither the list nor the profile is written (`written` is 0).
    // `progress` is called every few thousand rows with the rows read so far. Raises with the
    // reason when the file cannot be prepared.
    virtual PreparedSupplierFile Prepare(const SupplierPreview& preview,
                                         const std::function<void(qint64)>& progress) = 0;
};

}  // namespace velthorn
