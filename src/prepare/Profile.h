#pragma once
// A supplier's profile: what differs in that supplier's files, kept in an INI file (UTF-8).
//
//   [source]
//   sheet=Sheet1          the sheet of a workbook (the first when not given)
//   heading_row=1         the row of the headings
//   encoding=CP874        the encoding of a text file (told from the content when not given)
//   decimal=,             amounts are written with a decimal comma ('.' or a blank groups)
//   [columns]
//   PartNO=รหัสสินค้า       the heading of a list column; empty: the file has no such column
//
// Values holding a ';' (which starts a comment) or a ',' are best quoted: "ราคา, บาท".
#include <QByteArray>
#include <QChar>
#include <QString>
#include <map>
#include <optional>

#include "office/TextDecoder.h"
#include "prepare/ListColumns.h"

namespace velthorn::prepare {

struct Profile {
    QString sheet;
    int headingRow = 1;
    std::optional<office::TextEncoding> encoding;
    QChar decimal = u'.';
    std::map<ListColumn, QString> headings;
};

// Raises, naming the file and the key, when the file is missing, does not parse, or holds a key
// or value this program does not know (a misspelt key would otherwise be ignored).
Profile ReadProfile(const QString& path);

// The profile as its file holds it, for ReadProfile to give back: the [source] keys that are set,
// and under [columns] every list column the profile names, an empty heading for those the file
// has none of. A value that an INI reader would take apart is quoted; blanks and line breaks
// inside a heading are written as one blank (a heading is matched without them).
QByteArray ProfileText(const Profile& profile);
// Writes the profile's file whole or not at all (see OutputFile); raises on failure.
void WriteProfile(const QString& path, const Profile& profile);

}  // namespace velthorn::prepare
