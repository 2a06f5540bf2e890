/*
 * Reads styles.xml in a single stream. Each custom <numFmt> code is kept by its id, and each <xf>
 * inside <cellXfs> adds one entry to dates_ telling whether its numFmtId is a date format. The
 * position in dates_ is the s index that cells use. An xf can only find the codes of the numFmt
 * elements that come before it.
 */
#include "office/XlsxStyles.h"

#include <QHash>
#include <QXmlStreamReader>

#include "base/Error.h"
#include "office/ReadLimits.h"
#include "office/XmlGuard.h"

namespace velthorn::office {

bool IsDateFormat(int id, const QString& code) {
    if (code.isEmpty())
        return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 71 && id <= 81);
    bool quoted = false;
    bool bracketed = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        // Quoted text and bracketed parts such as [Red] are passed over. For example, "0\"d\"" and
        // "[Red]0.00" are no dates, while "yyyy-mm" is one.
        if (quoted) {
            quoted = c != u'"';
        } else if (bracketed) {
            bracketed = c != u']';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            bracketed = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // Skips the character after a backslash, underscore or asterisk, so that "0\d" is no
            // date.
            ++i;  // the next character is shown (or padded with) as it is
        } else if (QStringLiteral("dmyhsDMYHS").contains(c)) {
            return true;
        }
    }
    return false;
}

XlsxStyles::XlsxStyles(QIODevice& stylesXml, const StopCheck& stop) {
    const QString part = QStringLiteral("xl/styles.xml");
    XmlGuard guard(stylesXml, part, stop);
    QHash<int, QString> codes;
    QXmlStreamReader xml(&guard);
    bool inCellFormats = false;
    const auto beyond = [&part](const QString& what) {
        throw VelthornError(QStringLiteral("%1 holds %2, more than Excel allows").arg(part, what));
    };
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // Checked before the start-element filter, so that xf elements after </cellXfs> (as in
        // cellStyleXfs) are not counted.
        if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            inCellFormats = false;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"numFmt") {
            const QString code = attributes.value(QLatin1String("formatCode")).toString();
            if (code.size() > limits::kNumberFormatCharacters) {
                beyond(QStringLiteral("a number format of more than %1 characters")
                           .arg(limits::kNumberFormatCharacters));
            }
            if (codes.size() >= limits::kCellFormats) {
                beyond(QStringLiteral("more than %1 number formats")
                           .arg(limits::CountText(limits::kCellFormats)));
            }
            codes.insert(attributes.value(QLatin1String("numFmtId")).toInt(), code);
        } else if (xml.name() == u"cellXfs") {
            inCellFormats = true;
        } else if (inCellFormats && xml.name() == u"xf") {
            if (static_cast<qint64>(dates_.size()) >= limits::kCellFormats) {
                beyond(QStringLiteral("more than %1 cell formats")
                           .arg(limits::CountText(limits::kCellFormats)));
            }
            const int id = attributes.value(QLatin1String("numFmtId")).toInt();
            // A built-in id finds no code here, so its empty code falls back to the id ranges.
            dates_.push_back(IsDateFormat(id, codes.value(id)));
        }
    }
    if (guard.failed()) guard.RaiseFailure();
    if (xml.hasError()) {
        throw VelthornError(
            QStringLiteral("xl/styles.xml does not read: %1").arg(xml.errorString()));
    }
}

}  // namespace velthorn::office
