#include "office/CellValues.h"

#include <QDate>
#include <QLocale>
#include <cmath>

namespace velthorn::office {

namespace {
constexpr int kSecondsPerDay = 24 * 60 * 60;
// Beyond this a double no longer holds every integer, and Excel shows 15 digits anyway.
constexpr double kExactIntegers = 1e15;

bool PlainInteger(QStringView text) {
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    if (i == text.size() || (text.size() - i > 1 && text[i] == u'0')) return false;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
    }
    return text != u"-0";
}

QString TimeText(int seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
}  // namespace

QString NumberText(double value) {
    if (!std::isfinite(value)) return QString();
    if (value == 0) return QStringLiteral("0");
    if (std::fabs(value) < kExactIntegers && value == std::trunc(value)) {
        return QString::number(static_cast<qint64>(value));
    }
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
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
    int seconds = static_cast<int>(std::lround((serial - days) * kSecondsPerDay));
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
        date = QDate(1899, 12, whole < 60 ? 31 : 30).addDays(whole).toString(Qt::ISODate);
    }
    return seconds == 0 ? date : date + u' ' + TimeText(seconds);
}

}  // namespace velthorn::office
