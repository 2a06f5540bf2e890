#include "prepare/Amounts.h"

#include "base/Error.h"
#include "base/Text.h"

namespace velthorn::prepare {

namespace {

bool Groups(QChar c, QChar decimal) {
    if (decimal == u'.') return c == u',';
    return c == u'.' || c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

// The amount as plain ASCII decimal text with a point, or empty when it is not written as one.
QString Plain(const QString& text, QChar decimal) {
    QString plain;
    qsizetype i = 0;
    if (text.startsWith(u'-') || text.startsWith(u'+')) plain += text[i++];
    int whole = 0;   // digits of the whole part
    int group = -1;  // digits since the last grouping mark, -1 before the first
    bool fraction = false;
    bool digits = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit()) {
            plain += QChar(static_cast<char16_t>(u'0' + c.digitValue()));
            digits = true;
            if (!fraction) {
                ++whole;
                if (group >= 0) ++group;
            }
        } else if (c == decimal && !fraction) {
            if (group >= 0 && group != 3) return QString();
            fraction = true;
            plain += u'.';
        } else if (Groups(c, decimal) && !fraction) {
            if (group < 0 ? (whole < 1 || whole > 3) : group != 3) return QString();
            group = 0;
        } else {
            return QString();
        }
    }
    if (!digits || (!fraction && group >= 0 && group != 3)) return QString();
    return plain;
}

int Decimals(const QString& plain) {
    const qsizetype point = plain.indexOf(u'.');
    if (point < 0) return 0;
    qsizetype end = plain.size();
    while (end > point + 1 && plain[end - 1] == u'0')
        --end;
    return static_cast<int>(end - point - 1);
}

}  // namespace

Amount ReadAmount(const office::SheetCell& cell, QChar decimal) {
    const QString text = TrimBlanks(cell.text);
    if (text.isEmpty()) return {{}, AmountFault::Empty};
    Amount amount;
    try {
        if (cell.number) {
            amount.value = schema::Currency::FromText(text);
        } else {
            const QString plain = Plain(text, decimal);
            if (plain.isEmpty()) return {{}, AmountFault::NotANumber};
            if (Decimals(plain) > 4) return {{}, AmountFault::TooManyDecimals};
            amount.value = schema::Currency::Parse(plain);
        }
    } catch (const VelthornError&) {
        // Digits in the right places that still do not parse lie beyond the currency range.
        bool number = !cell.number;
        if (cell.number) text.toDouble(&number);
        return {{}, number ? AmountFault::TooLarge : AmountFault::NotANumber};
    }
    if (amount.value.units() < 0) return {{}, AmountFault::Negative};
    return amount;
}

}  // namespace velthorn::prepare
