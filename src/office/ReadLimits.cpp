/*
 * Formats sizes and counts for limit messages. CountText groups digits in threes with commas, and
 * SizeText gives plain bytes below 1 MiB and rounded MiB from there on.
 */
#include "office/ReadLimits.h"

namespace velthorn::office::limits {

QString SizeText(qint64 bytes) {
    if (bytes < kMiB) return CountText(bytes) + QStringLiteral(" bytes");
    // Adding half a MiB rounds to nearest: 1.5 MiB gives "2 MiB".
    return CountText((bytes + kMiB / 2) / kMiB) + QStringLiteral(" MiB");
}

QString CountText(qint64 count) {
    QString digits = QString::number(count < 0 ? -count : count);
    // Commas go in from the right: 1048576 gives "1,048,576".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return count < 0 ? u'-' + digits : digits;
}

}  // namespace velthorn::office::limits
