#pragma once
// The shared strings of a workbook, kept compactly: one buffer holding every string after the
// other and the offset where each begins, instead of a string object each (a large sheet has
// hundreds of thousands of them). Their number and their characters together are bounded (see
// ReadLimits.h).
#include <QIODevice>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>
#include <vector>

#include "office/SheetRows.h"

namespace velthorn::office {

// Text of a workbook with its escapes undone: characters XML cannot carry are written _xHHHH_
// (a tab _x0009_), and a literal "_x" that would read as one is led by _x005F_.
QString DecodeEscapes(const QString& text);

// Reads the text of a string item (<si> of the shared strings, <is> of an inline string) that the
// reader has just entered, up to its end element: the text runs joined, phonetic runs left out.
// Raises, naming `where`, when the text is longer than a cell may be or the item is made of more
// pieces than any spreadsheet writes.
QString ReadStringItem(QXmlStreamReader& xml, const QString& where);

class SharedStrings {
  public:
    // From xl/sharedStrings.xml, streamed; raises, naming the part, on damaged data and beyond
    // the limits.
    void Read(QIODevice& part, const StopCheck& stop);
    qsizetype size() const { return static_cast<qsizetype>(starts_.size()); }
    // The string at the index; a null view when there is none (a damaged cell).
    QStringView at(qsizetype index) const;

  private:
    QString buffer_;
    std::vector<quint32> starts_;  // the buffer never holds more than 2^32 characters
};

}  // namespace velthorn::office
