#include "office/SharedStrings.h"

#include <QXmlStreamReader>

#include "base/Error.h"
#include "office/ZipReader.h"

namespace velthorn::office {

namespace {
int HexValue(QChar c) {
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    return -1;
}

// The character an escape _xHHHH_ at `at` stands for, or -1 when there is none there.
int EscapeAt(const QString& text, qsizetype at) {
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

bool XmlCarries(QChar c) {
    return c >= u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}
}  // namespace

QString DecodeEscapes(const QString& text) {
    if (!text.contains(QStringLiteral("_x"))) return text;
    QString decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const int value = EscapeAt(text, i);
        if (value < 0) {
            decoded += text[i++];
        } else {
            decoded += QChar(static_cast<char16_t>(value));
            i += 7;
        }
    }
    return decoded;
}

QString EncodeEscapes(const QString& text) {
    QString encoded;
    encoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!XmlCarries(c) || (c == u'_' && EscapeAt(text, i) >= 0)) {
            encoded += QStringLiteral("_x") +
                       QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0') +
                       QStringLiteral("_");
        } else {
            encoded += c;
        }
    }
    return encoded;
}

QString ReadStringItem(QXmlStreamReader& xml) {
    const QString item = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"rPh") {
                ++phonetic;
            } else if (xml.name() == u"t" && phonetic == 0) {
                text += xml.readElementText();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == u"rPh") {
                --phonetic;
            } else if (xml.name() == item) {
                break;
            }
        }
    }
    return DecodeEscapes(text);
}

void SharedStrings::Read(QIODevice& part) {
    QXmlStreamReader xml(&part);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si") {
            starts_.push_back(buffer_.size());
            buffer_ += ReadStringItem(xml);
        } else if (xml.tokenType() == QXmlStreamReader::StartElement && xml.name() == u"sst") {
            const qsizetype unique =
                xml.attributes().value(QLatin1String("uniqueCount")).toLongLong();
            if (unique > 0 && unique < (1 << 26)) starts_.reserve(static_cast<size_t>(unique));
        }
    }
    const auto* entry = dynamic_cast<const ZipEntryDevice*>(&part);
    if (entry && entry->failed()) throw VelthornError(entry->errorString());
    if (xml.hasError()) {
        throw VelthornError(
            QStringLiteral("xl/sharedStrings.xml does not read: %1").arg(xml.errorString()));
    }
    buffer_.squeeze();
}

QStringView SharedStrings::at(qsizetype index) const {
    if (index < 0 || index >= size()) return QStringView();
    const auto i = static_cast<size_t>(index);
    const qsizetype end = i + 1 < starts_.size() ? starts_[i + 1] : buffer_.size();
    return QStringView(buffer_).mid(starts_[i], end - starts_[i]);
}

}  // namespace velthorn::office
