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

// A price list stores amounts as SQLite's numbers, and a product file's currency columns are the
// same: 15 significant digits come back exactly, more do not.
constexpr int kExactDigits = 15;

// Plain decimal text: an optional sign, digits, and a point with digits after it.
bool IsPlainDecimal(const QString& text) {
    qsizetype i = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

int SignificantDigits(const QString& plain) {
    QString whole = plain;
    QString fraction;
    if (whole.startsWith(u'-') || whole.startsWith(u'+')) whole.remove(0, 1);
    const qsizetype point = whole.indexOf(u'.');
    if (point >= 0) {
        fraction = whole.mid(point + 1);
        whole.truncate(point);
    }
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (whole.isEmpty()) {
        while (fraction.startsWith(u'0'))
            fraction.remove(0, 1);
    }
    return static_cast<int>(whole.size() + fraction.size());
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
    if (cell.kind == office::CellKind::Boolean || cell.faulty())
        return {{}, AmountFault::NotANumber};
    if (text.isEmpty()) return {{}, AmountFault::Empty};
    // A number cell's text is plain decimal already (as the spreadsheet shows it).
    const QString plain =
        cell.number() ? (IsPlainDecimal(text) ? text : QString()) : Plain(text, decimal);
    if (plain.isEmpty()) return {{}, AmountFault::NotANumber};
    if (Decimals(plain) > 4) return {{}, AmountFault::TooManyDecimals};
    Amount amount;
    try {
        amount.value = schema::Currency::Parse(plain);
    } catch (const VelthornError&) {
        // Digits in the right places that still do not parse lie beyond the currency range.
        return {{}, AmountFault::TooLarge};
    }
    if (SignificantDigits(plain) > kExactDigits) return {{}, AmountFault::TooManyDigits};
    if (amount.value.units() < 0) return {{}, AmountFault::Negative};
    return amount;
}

}  // namespace velthorn::prepare
