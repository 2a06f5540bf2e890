/*
 * Makes CSV text. A cell that begins with a formula character gets a leading apostrophe, then a
 * cell holding a comma, quote or line break is quoted with its quotes doubled. CsvLine joins such
 * cells with commas and ends them with a line feed.
 */
#include "office/CsvField.h"

namespace velthorn::office {

QString CsvField(const QString& text) {
    QString cell = text;
    if (!cell.isEmpty()) {
        const QChar first = cell.front();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
            first == u'\r') {
            cell.prepend(u'\'');
        }
    }
    // The apostrophe is added first, so it lands inside the quotes: =1,2 becomes "'=1,2".
    if (cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n') ||
        cell.contains(u'\r')) {
        cell.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        cell = u'"' + cell + u'"';
    }
    return cell;
}

QByteArray CsvLine(const QStringList& cells) {
    QStringList fields;
    for (const QString& cell : cells)
        fields << CsvField(cell);
    return fields.join(u',').toUtf8() + "\n";
}

}  // namespace velthorn::office
