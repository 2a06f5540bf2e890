/*
 * Reads the shared-string part of a workbook as a stream and keeps each string item end to end in
 * one buffer, with the offset where each item starts, so that at() can slice a view out of it.
 * ReadStringItem gathers the text runs of one item and leaves out runs nested in phonetic
 * elements; DecodeEscapes then turns each _xHHHH_ sequence into its character. Read counts items,
 * characters and unrelated elements against the limits of ReadLimits.h and raises through Beyond
 * as soon as one is passed. A failure recorded by the XmlGuard wins over whatever error the XML
 * reader reports.
 */
#include "office/SharedStrings.h"

#include <QXmlStreamReader>

#include "base/Error.h"
#include "office/ReadLimits.h"
#include "office/XmlGuard.h"

namespace velthorn::office {

namespace {
const QString kPart = QStringLiteral("xl/sharedStrings.xml");

// One hex digit in either case; -1 for anything else, which EscapeAt takes to mean that no escape
// stands there.
int HexValue(QChar c) {
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    return -1;
}

// The character an escape _xHHHH_ at `at` stands for, or -1 when there is none there.
int EscapeAt(const QString& text, qsizetype at) {
    // An escape is exactly seven characters: underscore, 'x', four hex digits, underscore. For
    // "_x0009_" the loop gives ((0·16+0)·16+0)·16+9 = 9, a tab.
    if (at + 7 > text.size() || text[at] != u'_' || text[at + 1] != u'x' || text[at + 6] != u'_') {
        return -1;
    }
    int value = 0;
    for (qsizetype i = at + 2; i < at + 6; ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

[[noreturn]] void Beyond(const QString& what) {
    throw VelthornError(what + QStringLiteral("; no workbook of a price list comes near it"));
}
}  // namespace

QString DecodeEscapes(const QString& text) {
    // Text without "_x" cannot hold an escape and is returned unchanged.
    if (!text.contains(QStringLiteral("_x"))) return text;
    QString decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const int value = EscapeAt(text, i);
        // No escape here: one character is copied and the scan moves on by one, so "_x00G1_" stays
        // as written.
        if (value < 0) {
            decoded += text[i++];
        } else {
            // Four hex digits give at most 0xFFFF, which fits one UTF-16 unit; the output is never
            // rescanned, so the underscore that "_x005F_" yields cannot start a new escape.
            decoded += QChar(static_cast<char16_t>(value));
            i += 7;
        }
    }
    return decoded;
}

// The item's own name is kept so that its matching end element ends the loop; `phonetic` is the
// nesting depth of rPh elements, and `elements` counts every start element inside the item.
QString ReadStringItem(QXmlStreamReader& xml, const QString& where) {
    const QString item = xml.name().toString();
    QString text;
    int phonetic = 0;
    qint64 elements = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++elements > limits::kStringElements) {
                Beyond(QStringLiteral("%1: a string is made of more than %2 pieces")
                           .arg(where, limits::CountText(limits::kStringElements)));
            }
            if (xml.name() == u"rPh") {
                ++phonetic;
            } else if (xml.name() == u"t" && phonetic == 0) {
                // readElementText consumes up to the end of the t element, so that end element
                // never reaches the loop.
                text += xml.readElementText();
                // Escapes make the text longer than it reads: the limit is checked once decoded,
                // and against six times itself until then.
                if (text.size() > limits::kCellCharacters * 7) break;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == u"rPh") {
                --phonetic;
            } else if (xml.name() == item) {
                break;
            }
        }
    }
    // Decoding after the runs are joined also turns an escape that is split across two runs into
    // its character.
    text = DecodeEscapes(text);
    if (text.size() > limits::kCellCharacters) {
        Beyond(QStringLiteral("%1: a text is longer than the %2 characters a cell holds")
                   .arg(where, limits::CountText(limits::kCellCharacters)));
    }
    return text;
}

void SharedStrings::Read(QIODevice& part, const StopCheck& stop) {
    XmlGuard guard(part, kPart, stop);
    QXmlStreamReader xml(&guard);
    qint64 idle = 0;
    try {
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == u"si") {
                // Checked before the offset is pushed, so the count never exceeds the limit.
                if (size() >= limits::kSharedStrings) {
                    Beyond(QStringLiteral("%1 holds more than %2 strings")
                               .arg(kPart, limits::CountText(limits::kSharedStrings)));
                }
                // The offset is recorded before the text is appended; because items lie back to
                // back, at() finds an item's end at the next item's start.
                starts_.push_back(static_cast<quint32>(buffer_.size()));
                buffer_ += ReadStringItem(xml, kPart);
                // ReadStringItem bounds each item by kCellCharacters, so the buffer passes this
                // limit by at most one item before the reading is refused.
                if (buffer_.size() > limits::kSharedStringCharacters) {
                    Beyond(QStringLiteral("%1 holds more than %2 characters")
                               .arg(kPart, limits::CountText(limits::kSharedStringCharacters)));
                }
            } else if (xml.name() == u"sst") {
                // uniqueCount serves only as a reservation hint: toLongLong gives 0 for a missing
                // or unreadable value, and both that and a count beyond the limit reserve nothing.
                const qsizetype unique =
                    xml.attributes().value(QLatin1String("uniqueCount")).toLongLong();
                if (unique > 0 && unique <= limits::kSharedStrings)
                    starts_.reserve(static_cast<size_t>(unique));
            } else if (++idle > limits::kIdleElements) {
                Beyond(QStringLiteral("%1 holds more than %2 elements that are no strings")
                           .arg(kPart, limits::CountText(limits::kIdleElements)));
            }
        }
    } catch (const VelthornError&) {
        // What the guard refused is the reason, whatever the XML reader made of it.
        if (guard.failed()) guard.RaiseFailure();
        throw;
    }
    if (guard.failed()) guard.RaiseFailure();
    if (xml.hasError()) {
        throw VelthornError(QStringLiteral("%1 does not read: %2").arg(kPart, xml.errorString()));
    }
    // Gives back the spare capacity left over from growing the buffer.
    buffer_.squeeze();
}

// With starts_ {0, 3} and buffer "abcxy", at(0) ends at the next start and gives "abc", and at(1)
// ends at the buffer's end and gives "xy". An index out of range gives a null view.
QStringView SharedStrings::at(qsizetype index) const {
    if (index < 0 || index >= size()) return QStringView();
    const auto i = static_cast<size_t>(index);
    const qsizetype end = i + 1 < starts_.size() ? starts_[i + 1] : buffer_.size();
    return QStringView(buffer_).mid(starts_[i], end - starts_[i]);
}

}  // namespace velthorn::office
