#pragma once
// Spreadsheet numbers and dates as the text a price list keeps: a part number typed as the number
// 90915 is "90915", never "90915.0" or "9.0915E4"; a date is ISO text, never its serial number.
#include <QString>
#include <QStringView>

namespace velthorn::office {

// A number as a spreadsheet shows it: to its 15 significant digits (the precision Excel and
// LibreOffice keep and show; 0.1 + 0.2 is 0.3), as plain decimal text without exponent or
// trailing zeros, "0" for negative zero. Empty for a value that is no number (NaN, infinite).
QString NumberText(double value);

// A number cell's stored text (Excel may store 17 significant digits or an exponent) as
// NumberText gives it; a plain whole number stays as it is written, and text that is no number
// is returned as it is.
QString NumberTextFromStored(QStringView stored);

// A date serial number as ISO text: "yyyy-mm-dd", with " hh:mm:ss" when it has a time of day,
// "hh:mm:ss" alone below one day. In the 1900 date system serial 60 is Excel's 29 February
// 1900, which never was, and serials before it are one day off the later ones. Empty for a
// serial that is no date (negative, or beyond year 9999).
QString DateText(double serial, bool date1904);

// A cell as a spreadsheet names it: column 1 (0-based) of row 7 is "B7".
QString CellReference(qsizetype column, qint64 row);

}  // namespace velthorn::office
