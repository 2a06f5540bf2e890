/*
 * Converts dates to and from day/month/year text, with the year shifted by kBuddhistEraOffset, and
 * packs such text into a year-month-day number. The three field readers split the text on slashes
 * and parse each field with mduValue::NumericToInteger. A reader gives 0 when a slash it needs is
 * missing. DateTextToLong joins the three results, with month and day padded to two digits.
 */
#include "keys/mduDate.h"

#include "base/Error.h"
#include "keys/mduValue.h"

namespace velthorn::mduDate {

QString ThaiDateText(const QDate& date) {
    return QStringLiteral("%1/%2/%3")
        .arg(date.day())
        .arg(date.month())
        .arg(date.year() + kBuddhistEraOffset);
}

int16_t DayFromText(const QString& dateText) {
    // The day needs at least one character before the first slash, so "/5/2567" gives day 0.
    const qsizetype p = dateText.indexOf(u'/') + 1;  // 1-based, 0 when absent
    if (p > 1) return mduValue::NumericToInteger(dateText.left(p - 1));
    return 0;
}

int16_t MonthFromText(const QString& dateText) {
    const qsizetype p = dateText.indexOf(u'/') + 1;
    if (p <= 1) return 0;
    const QString rest = dateText.mid(p);
    const qsizetype q = rest.indexOf(u'/') + 1;
    if (q > 1) return mduValue::NumericToInteger(rest.left(q - 1));
    return 0;
}

int16_t YearFromText(const QString& dateText) {
    const qsizetype p = dateText.indexOf(u'/') + 1;
    // Unlike the day and the month, the year accepts a leading slash or an empty month: "1//2567"
    // still gives year 2567.
    if (p == 0) return 0;
    const QString rest = dateText.mid(p);
    const qsizetype q = rest.indexOf(u'/') + 1;
    // Everything after the second slash is taken, so a third slash makes the text unparsable and
    // NumericToInteger returns 0.
    if (q > 0) return mduValue::NumericToInteger(rest.mid(q));
    return 0;
}

namespace {
QString TwoDigits(int16_t value) {
    QString text = QString::number(value);
    // Only a single character is padded, so 0 becomes "00", while -5 stays "-5".
    if (text.size() == 1) text.prepend(u'0');
    return text;
}
}  // namespace

int32_t DateTextToLong(const QString& dateText) {
    // For example, "5/3/2567" joins to "2567" + "03" + "05", which gives 25670305, and empty text
    // gives "00000", which is 0. A negative month or day puts a minus sign inside the digits,
    // toLongLong fails, and the error below is thrown.
    const QString joined = QString::number(YearFromText(dateText)) +
                           TwoDigits(MonthFromText(dateText)) + TwoDigits(DayFromText(dateText));
    bool ok = false;
    const qlonglong value = joined.toLongLong(&ok);
    if (!ok || value < INT32_MIN || value > INT32_MAX) {
        throw VelthornError(QStringLiteral("date text '%1' gives '%2', which is not a date number")
                                .arg(dateText, joined));
    }
    return static_cast<int32_t>(value);
}

}  // namespace velthorn::mduDate
