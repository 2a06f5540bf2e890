#include "sql/SqlShape.h"

namespace velthorn::sql {

namespace {
bool IsNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'.';
}
}  // namespace

SqlShape ShapeOf(const QString& sql) {
    // Text between values is copied a run at a time: a multi-row insert is long.
    SqlShape shape;
    shape.text.reserve(sql.size());
    const QChar* d = sql.constData();
    const qsizetype n = sql.size();
    qsizetype i = 0;
    qsizetype copied = 0;  // the text before this is in the shape
    const auto copyUpTo = [&](qsizetype end) { shape.text.append(d + copied, end - copied); };
    while (i < n) {
        const QChar c = d[i];
        if (c == u'\'') {
            copyUpTo(i);
            const qsizetype start = ++i;
            bool doubled = false;
            while (i < n) {
                if (d[i] == u'\'') {
                    if (i + 1 < n && d[i + 1] == u'\'') {
                        doubled = true;
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Empty, never null: '' is a text, not a missing value.
            QString value = i > start ? QString(d + start, i - start) : QStringLiteral("");
            if (doubled) value.replace(QStringLiteral("''"), QStringLiteral("'"));
            if (i < n) ++i;  // the closing quote
            shape.text += u'?';
            shape.values << value;
            copied = i;
            continue;
        }
        const bool startsNumber = c.isDigit() && (i == 0 || !IsNameChar(d[i - 1]));
        if (startsNumber) {
            qsizetype j = i;
            while (j < n && d[j].isDigit())
                ++j;
            bool decimal = false;
            if (j + 1 < n && d[j] == u'.' && d[j + 1].isDigit()) {
                decimal = true;
                ++j;
                while (j < n && d[j].isDigit())
                    ++j;
            }
            if (j < n && (d[j].isLetter() || d[j] == u'_')) {
                // Not a number after all (e.g. a name starting with digits): keep the text.
                i = j;
                continue;
            }
            copyUpTo(i);
            const QString literal(d + i, j - i);
            bool ok = false;
            if (!decimal) {
                const qlonglong whole = literal.toLongLong(&ok);
                if (ok) shape.values << whole;
            }
            if (decimal || !ok) shape.values << literal.toDouble();
            shape.text += u'?';
            i = j;
            copied = i;
            continue;
        }
        ++i;
    }
    copyUpTo(n);
    return shape;
}

}  // namespace velthorn::sql
