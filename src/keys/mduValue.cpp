/*
 * Reads a number from a variant that holds an integer, a floating value or text, and rounds it
 * half to even into a 16-bit integer. Text is trimmed and parsed in the system locale first, then
 * in the C locale. Empty text, text that does not parse to a finite number, and any other variant
 * type all yield 0. A value outside the 16-bit range throws.
 */
#include "keys/mduValue.h"

#include <QLocale>
#include <cfenv>
#include <cmath>

#include "base/Error.h"

namespace velthorn::mduValue {

namespace {
bool ParseNumber(const QVariant& value, double* number) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            *number = value.toDouble();
            return true;
        case QMetaType::QString: {
            const QString text = value.toString().trimmed();
            if (text.isEmpty()) return false;
            bool ok = false;
            *number = QLocale::system().toDouble(text, &ok);
            // The C locale is the fallback, so "2.5" still parses where the system locale uses a
            // comma as its decimal mark.
            if (!ok) *number = QLocale::c().toDouble(text, &ok);
            return ok && std::isfinite(*number);
        }
        default:
            return false;
    }
}
}  // namespace

int16_t NumericToInteger(const QVariant& value) {
    double number = 0;
    if (!ParseNumber(value, &number)) return 0;
    // Round half to even, as the 16-bit conversion does.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(number);
    std::fesetround(previous);
    // The check is made after rounding, so 32767.4 passes as 32767, while 32767.5 rounds to the
    // even 32768 and throws.
    if (rounded < INT16_MIN || rounded > INT16_MAX) {
        throw VelthornError(
            QStringLiteral("overflow: %1 does not fit a 16-bit integer").arg(value.toString()));
    }
    return static_cast<int16_t>(rounded);
}

}  // namespace velthorn::mduValue
