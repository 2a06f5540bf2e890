#pragma once
// Which cell styles of a workbook show numbers as dates: a date cell is read as its date, never as
// the serial number it is stored as.
#include <QIODevice>
#include <QString>
#include <vector>

#include "office/SheetRows.h"

namespace velthorn::office {

// A number format shows a date or a time: the built-in formats 14-22 and 45-47, the Thai ones
// 71-81, and any format whose code has d, m, y, h or s outside quotes, brackets and escapes.
// `code` is the format's code when the workbook defines one for the id, else empty.
bool IsDateFormat(int id, const QString& code);

class XlsxStyles {
  public:
    XlsxStyles() = default;
    // From xl/styles.xml, streamed; raises on XML that does not parse, and on more cell
    // formats or a longer format code than Excel allows.
    XlsxStyles(QIODevice& stylesXml, const StopCheck& stop);
    // The cell style (the cell's s attribute) shows a date.
    bool IsDate(qsizetype style) const {
        return style >= 0 && style < static_cast<qsizetype>(dates_.size()) &&
               dates_[static_cast<size_t>(style)];
    }

  private:
    std::vector<bool> dates_;
};

}  // namespace velthorn::office
