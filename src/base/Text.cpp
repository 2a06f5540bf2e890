/*
 * Text helpers that share no state. TrimBlanks trims only U+0020, and the code-point functions
 * convert between QString and UTF-32. FirstHiddenCharacter walks the UTF-16 units, joins surrogate
 * pairs and tests each code point with IsHidden, which uses Qt's category first and then a table
 * of Unicode ranges. DisplayWidth counts columns, ShownText escapes control characters for
 * terminal output, and CodePointName formats a code point for messages.
 */
#include "base/Text.h"

namespace velthorn {

QString TrimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    // When no blank was trimmed, the original text comes back as it is. For "  12 " (size 5),
    // begin stops at 2 and end at 4, so mid(2, 2) gives "12".
    if (begin == 0 && end == text.size()) return text;
    return text.mid(begin, end - begin);
}

std::u32string ToCodePoints(const QString& text) {
    const QList<uint> ucs4 = text.toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

QString FromCodePoints(const std::u32string& text) {
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

namespace {

// Unicode's Default_Ignorable_Code_Point: characters a font draws as nothing, whatever their
// category (format characters are refused by theirs as well).
struct Range {
    char32_t first, last;
};
constexpr Range kDrawnAsNothing[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

bool IsHidden(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:  // drawn as a font pleases: a look-alike of another part
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        case QChar::Separator_Space:
            // Every space separator but the plain blank is hidden, such as the no-break space.
            if (c != U' ') return true;
            break;
        default:
            break;
    }
    // A character whose category passed is still hidden when one of the listed ranges holds it.
    for (const Range& range : kDrawnAsNothing) {
        if (c >= range.first && c <= range.last) return true;
    }
    return false;
}

}  // namespace

std::optional<HiddenCharacter> FirstHiddenCharacter(const QString& number) {
    qsizetype position = 0;
    for (qsizetype i = 0; i < number.size(); ++i) {
        // Counts characters, not units: a surrogate pair moves i by two but position by one. In
        // "A" followed by a pair, the pair is at position 2.
        ++position;
        const QChar unit = number.at(i);
        char32_t c = unit.unicode();
        // A high surrogate with no low one after it, or a low one on its own, stays a single unit
        // and is caught as Other_Surrogate.
        if (unit.isHighSurrogate() && i + 1 < number.size() && number.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(unit, number.at(i + 1));
            ++i;
        }
        if (IsHidden(c)) return HiddenCharacter{position, c};
    }
    return std::nullopt;
}

int DisplayWidth(const QString& text) {
    int width = 0;
    for (QChar c : text) {
        const QChar::Category category = c.category();
        // Combining marks take no column: a Thai consonant with a vowel above is two units and
        // width 1.
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing) continue;
        ++width;
    }
    return width;
}

QString ShownText(const QString& text) {
    const auto control = [](char16_t c) {
        return (c < 0x20 && c != u'\n') || (c >= 0x7F && c <= 0x9F);
    };
    qsizetype first = 0;
    while (first < text.size() && !control(text.at(first).unicode()))
        ++first;
    // With no control character at all, the text is returned unchanged.
    if (first == text.size()) return text;
    QString shown = text.left(first);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (control(c)) {
            shown +=
                QStringLiteral("\\x") + QString::number(c, 16).toUpper().rightJustified(2, u'0');
        } else {
            shown += QChar(c);
        }
    }
    return shown;
}

QString CodePointName(char32_t c) {
    // Padded to four digits at least: tab gives "U+0009", while U+E0020 keeps its five.
    return QStringLiteral("U+") + QString::number(c, 16).toUpper().rightJustified(4, u'0');
}

}  // namespace velthorn
