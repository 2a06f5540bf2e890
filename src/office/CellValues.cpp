/*
 * Turns spreadsheet numbers, stored number text, date serials and cell positions into the text a
 * price list keeps, with no shared state between the functions. NumberText rounds a double to 15
 * significant digits through scientific notation, then rebuilds plain decimal text from its digits
 * and exponent. NumberTextFromStored keeps a plain whole number verbatim and sends other number
 * text through NumberText. DateText splits a serial into whole days and rounded seconds and counts
 * the days from the epoch of the chosen date system. CellReference builds bijective base-26 column
 * letters.
 */
#include "office/CellValues.h"

#include <QDate>
#include <cmath>

namespace velthorn::office {

namespace {
constexpr int kSecondsPerDay = 24 * 60 * 60;
// Beyond this a double no longer holds every integer, and Excel shows 15 digits anyway.
constexpr double kExactIntegers = 1e15;
constexpr int kShownDigits = 15;

// True for an optional minus followed by digits with no leading zero: "90915" and "-7" pass, while
// "", "-", "007" and "-0" fail and are left for NumberText to reparse.
bool PlainInteger(QStringView text) {
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    if (i == text.size() || (text.size() - i > 1 && text[i] == u'0')) return false;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
    }
    return text != u"-0";
}

// Hours are not wrapped at 24. DateText passes 0 to 86399 seconds, so 3661 gives "01:01:01".
QString TimeText(int seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
}  // namespace

QString NumberText(double value) {
    if (!std::isfinite(value)) return QString();
    // Negative zero also compares equal to 0, so it gives "0" with no sign.
    if (value == 0) return QStringLiteral("0");
    // Whole numbers below 1e15 print exactly through qint64, so 90915.0 gives "90915".
    if (std::fabs(value) < kExactIntegers && value == std::trunc(value)) {
        return QString::number(static_cast<qint64>(value));
    }
    // "-1.23450000000000e+02": the sign, 15 significant digits, the exponent.
    const QString scientific = QString::number(value, 'e', kShownDigits - 1);
    const bool negative = scientific.startsWith(u'-');
    const qsizetype e = scientific.indexOf(u'e');
    // The mantissa without sign or point: "300000000000000" in that example.
    QString digits = scientific.mid(negative ? 1 : 0, e - (negative ? 1 : 0));
    digits.remove(u'.');
    const int exponent = scientific.mid(e + 1).toInt();
    // Trailing zeros go, leaving "3"; at least one digit always stays.
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    QString text;
    if (exponent < 0) {
        // A negative exponent puts the digits after "0." and -exponent-1 zeros: exponent -1 gives
        // "0.3", exponent -3 gives "0.003".
        text = QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
    } else if (exponent + 1 >= digits.size()) {
        // The point falls at or past the last digit, so zeros are padded: 1.5e20 has digits "15"
        // and gets 19 zeros.
        text = digits + QString(exponent + 1 - digits.size(), u'0');
    } else {
        // The point falls inside the digits: -123.45 has digits "12345" and exponent 2, giving
        // "123.45" before the sign returns.
        text = digits.left(exponent + 1) + u'.' + digits.mid(exponent + 1);
    }
    if (text == u"0") return text;
    return negative ? u'-' + text : text;
}

QString NumberTextFromStored(QStringView stored) {
    if (PlainInteger(stored)) return stored.toString();
    bool ok = false;
    const double value = stored.toDouble(&ok);
    return ok ? NumberText(value) : stored.toString();
}

QString DateText(double serial, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) return QString();
    double days = std::floor(serial);
    // The day's fraction is rounded to the nearest second: .5 gives 43200, "12:00:00".
    int seconds = static_cast<int>(std::lround((serial - days) * kSecondsPerDay));
    // A fraction within half a second of midnight rounds to a full day and is carried into the
    // next date.
    if (seconds == kSecondsPerDay) {
        days += 1;
        seconds = 0;
    }
    const auto whole = static_cast<qint64>(days);
    QString date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(whole).toString(Qt::ISODate);
    } else if (whole == 0) {
        return TimeText(seconds);
    } else if (whole == 60) {
        date = QStringLiteral("1900-02-29");
    } else {
        // Below 60 the count starts at 1899-12-31, so serial 1 is 1900-01-01. From 61 it starts a
        // day earlier to skip the day that never was, so serial 61 is 1900-03-01.
        date = QDate(1899, 12, whole < 60 ? 31 : 30).addDays(whole).toString(Qt::ISODate);
    }
    return seconds == 0 ? date : date + u' ' + TimeText(seconds);
}

QString CellReference(qsizetype column, qint64 row) {
    QString letters;
    // Bijective base 26 over column + 1: column 27 gives n = 28, then 'B', then n = 1, then 'A',
    // so the result is "AB".
    for (qsizetype n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + static_cast<char16_t>((n - 1) % 26)));
    return letters + QString::number(row);
}

}  // namespace velthorn::office
