#pragma once
// A supplier's own file (an .xlsx or .xls workbook, CSV or tab-separated text) carried into a
// prepared price list that the update run reads.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "office/TextDecoder.h"
#include "prepare/Chunks.h"
#include "prepare/Profile.h"

namespace velthorn::prepare {

struct PrepareOptions {
    QString supplierFile;
    QString out;                                   // the price list to write
    QString profile;                               // the supplier's profile (see Profile.h), if any
    std::optional<Profile> profileGiven;           // taken instead of reading `profile`
    QString sheet;                                 // overrides the profile's
    std::optional<office::TextEncoding> encoding;  // overrides the profile's
    QString rejects;                               // the rejected rows as CSV, if wanted
    int64_t chunkRows = kChunkRows;
    // A file none of whose rows could be taken still gives a price list (with no rows); when
    // false, no list is written for it (the rejected rows are).
    bool writeEmptyList = true;
    // Called every few thousand rows with the rows read so far; it may raise to stop.
    std::function<void(qint64 rowsRead)> progress;
    // Asked often while the file is read, and while the list is sorted and written (several times
    // a second whatever the file holds); it may raise to stop. Nothing is then left under the
    // outputs' names, nor any working file.
    office::StopCheck stop;
};

struct PrepareCounts {
    qint64 read = 0;  // the rows below the headings that hold anything
    qint64 written = 0;
    qint64 rejected = 0;
    int chunks = 0;
    // The file's headings that fill no list column ("'Thai Name' (C)"): said, not silently
    // dropped.
    QStringList unusedHeadings;
};

// Raises, with the reason, when the supplier's file cannot be read, has no PartNO or Price column,
// or a file cannot be written; nothing is then left under the names of the outputs. The list is
// not written when no row was taken and `writeEmptyList` is false: `written` then says 0.
PrepareCounts Prepare(const PrepareOptions& options);

}  // namespace velthorn::prepare
