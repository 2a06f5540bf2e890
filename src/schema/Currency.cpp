/*
 * Converts between amounts held as signed counts of ten-thousandths and their text and database
 * forms. Parse reads plain decimal text exactly. FromText falls back to a rounded double when
 * Parse refuses. FromVariant handles integers and floating values by arithmetic and sends
 * everything else through FromText, so all three share one rounding rule. toString writes a value
 * back in a form Parse accepts.
 */
#include "schema/Currency.h"

#include <cmath>
#include <limits>

#include "base/Error.h"

namespace velthorn::schema {

namespace {
// Every parse failure throws one VelthornError built here, quoting the offending text and the
// reason.
[[noreturn]] void NotAnAmount(const QString& text, const char* why) {
    throw VelthornError(QStringLiteral("'%1' is not an amount (%2)").arg(text, QLatin1String(why)));
}
}  // namespace

Currency Currency::Parse(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    // A leading sign is optional and "+" counts as positive; text that is empty or only a sign is
    // refused by the next check.
    if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    if (i == n) NotAnAmount(text, "no digits");
    // Accumulate as an unsigned magnitude so that the most negative value parses too.
    unsigned __int128 magnitude = 0;
    // The negative side reaches one unit further: "-922337203685477.5808" is a magnitude of 2^63
    // and is allowed, while the same digits without the sign are refused.
    const unsigned __int128 limit = static_cast<unsigned __int128>(INT64_MAX) + (negative ? 1 : 0);
    bool digits = false;
    // Every decimal digit counts by its own value: Thai, Arabic-Indic and full-width digits too.
    for (; i < n && text[i].isDigit(); ++i) {
        digits = true;
        magnitude = magnitude * 10 + static_cast<unsigned>(text[i].digitValue());
        // Checking after each digit keeps the whole part at most about 9.2e14, so the 128-bit
        // accumulator cannot overflow, however long the digit string is.
        if (magnitude * kScale > limit) NotAnAmount(text, "beyond the currency range");
    }
    magnitude *= kScale;
    if (i < n && text[i] == u'.') {
        ++i;
        // place walks 1000, 100, 10, 1 and is 0 after the fourth decimal, so only zeros may
        // follow: "1.50000" parses but "1.00001" throws.
        int64_t place = kScale / 10;
        for (; i < n && text[i].isDigit(); ++i) {
            digits = true;
            const int digit = text[i].digitValue();
            if (place == 0) {
                if (digit != 0) NotAnAmount(text, "more than four decimals");
                continue;
            }
            magnitude += static_cast<unsigned __int128>(digit) * place;
            place /= 10;
        }
    }
    // "5." and ".5" are accepted because one side has digits; ".", "1,5" and text with trailing
    // spaces are refused.
    if (!digits || i != n) NotAnAmount(text, "not plain decimal text");
    // The decimals can still push past the range, e.g. the whole part 922337203685477 followed by
    // ".5808" on a positive amount.
    if (magnitude > limit) NotAnAmount(text, "beyond the currency range");
    Currency c;
    // Negating through 128 bits lets 2^63 become INT64_MIN. Example: "-99.5" gives 990000 + 5000 =
    // 995000, stored as -995000.
    c.units_ = negative ? static_cast<int64_t>(-static_cast<__int128>(magnitude))
                        : static_cast<int64_t>(magnitude);
    return c;
}

Currency Currency::FromVariant(const QVariant& value) {
    if (value.isNull()) throw VelthornError(QStringLiteral("an amount is null"));
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UInt:
        case QMetaType::UShort: {
            // Even a UInt's largest value fits in qlonglong, so nothing is lost before the range
            // check.
            const qlonglong whole = value.toLongLong();
            // 922337203685477 whole units is the largest count that still fits once multiplied by
            // 10000.
            if (whole > INT64_MAX / kScale || whole < INT64_MIN / kScale) {
                NotAnAmount(value.toString(), "beyond the currency range");
            }
            return FromUnits(whole * kScale);
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            const double scaled = value.toDouble() * kScale;
            // 2^63 is exactly representable; anything at or beyond it does not fit.
            if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 ||
                scaled < -9223372036854775808.0) {
                NotAnAmount(value.toString(), "beyond the currency range");
            }
            // llround rounds halves away from zero: 1.23456 becomes 12345.6 and then 12346 units.
            return FromUnits(std::llround(scaled));
        }
        default:
            // Every other type, text included, is trimmed first so surrounding spaces do not make
            // Parse refuse it.
            return FromText(value.toString().trimmed());
    }
}

Currency Currency::FromText(const QString& text) {
    try {
        return Parse(text);
    } catch (const VelthornError&) {
        // A driver may hand over a float as its full decimal expansion or in exponent form:
        // converted to the currency type as the number it is, to the nearest ten-thousandth.
        bool ok = false;
        const double number = text.toDouble(&ok);
        // A bare throw rethrows Parse's own error, so text that is no number reports Parse's
        // reason.
        if (!ok) throw;
        // Example: "1.23456" fails Parse on its fifth decimal, reads as a double and comes back as
        // 12346 units; "1e3" comes back as 10000000 units.
        return FromVariant(number);
    }
}

QString Currency::toString() const {
    const bool negative = units_ < 0;
    // Negating in 128 bits keeps the magnitude of INT64_MIN representable.
    const unsigned __int128 magnitude =
        negative ? static_cast<unsigned __int128>(-static_cast<__int128>(units_)) : units_;
    const uint64_t whole = static_cast<uint64_t>(magnitude / kScale);
    uint64_t fraction = static_cast<uint64_t>(magnitude % kScale);
    QString text = negative ? QStringLiteral("-") : QString();
    text += QString::number(whole);
    if (fraction != 0) {
        // Padding restores the fraction's leading zeros: 5 units gives "0005", shown as "0.0005";
        // -995000 gives "5000", chopped to "-99.5".
        QString decimals = QString::number(fraction).rightJustified(4, u'0');
        while (decimals.endsWith(u'0'))
            decimals.chop(1);
        text += u'.' + decimals;
    }
    return text;
}

}  // namespace velthorn::schema
