/*
 * Writes single values as statement text: texts in single quotes with inner quotes doubled, whole
 * numbers and amounts in their plain text forms, and yes/no values as 1/0 or True/False by
 * dialect.
 */
#include "schema/SqlValues.h"

namespace velthorn::schema {

QString Quote(const QString& text) {
    // Written in place: this runs for every value of every statement.
    QString quoted(text.size() + text.count(u'\'') + 2, Qt::Uninitialized);
    QChar* out = quoted.data();
    *out++ = u'\'';
    for (QChar c : text) {
        *out++ = c;
        if (c == u'\'') *out++ = c;
    }
    *out = u'\'';
    return quoted;
}

QString Num(int64_t value) {
    return QString::number(value);
}

QString Amount(Currency value) {
    return value.toString();
}

QString YesNo(bool value, const Dialect& dialect) {
    if (dialect.yesNoAsNumbers()) return value ? QStringLiteral("1") : QStringLiteral("0");
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

}  // namespace velthorn::schema
