#include "office/XlsxStyles.h"

#include <QHash>
#include <QXmlStreamReader>

#include "base/Error.h"

namespace velthorn::office {

bool IsDateFormat(int id, const QString& code) {
    if (code.isEmpty())
        return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 71 && id <= 81);
    bool quoted = false;
    bool bracketed = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            quoted = c != u'"';
        } else if (bracketed) {
            bracketed = c != u']';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            bracketed = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;  // the next character is shown (or padded with) as it is
        } else if (QStringLiteral("dmyhsDMYHS").contains(c)) {
            return true;
        }
    }
    return false;
}

XlsxStyles::XlsxStyles(const QByteArray& stylesXml) {
    QHash<int, QString> codes;
    QXmlStreamReader xml(stylesXml);
    bool inCellFormats = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            inCellFormats = false;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"numFmt") {
            codes.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                         attributes.value(QLatin1String("formatCode")).toString());
        } else if (xml.name() == u"cellXfs") {
            inCellFormats = true;
        } else if (inCellFormats && xml.name() == u"xf") {
            const int id = attributes.value(QLatin1String("numFmtId")).toInt();
            dates_.push_back(IsDateFormat(id, codes.value(id)));
        }
    }
    if (xml.hasError()) {
        throw VelthornError(
            QStringLiteral("xl/styles.xml does not read: %1").arg(xml.errorString()));
    }
}

}  // namespace velthorn::office
