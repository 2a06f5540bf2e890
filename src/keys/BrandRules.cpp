/*
 * Builds the search number stored for a part from its part number, according to brand and schema
 * version. A version that searches by find number, and the brand BENZ, take MakeFindNO, which
 * strips spaces, slashes and dashes. ISUZU, NISSAN and UD have their own cuts to nine characters,
 * and any other brand gets an empty text.
 */
#include "keys/BrandRules.h"

#include "base/Text.h"
#include "keys/FindNumbers.h"
#include "schema/Versions.h"

namespace velthorn::keys {

namespace {
// The first n characters (code points); the whole text when it is shorter.
std::u32string Left(const std::u32string& text, size_t n) {
    return text.substr(0, n);
}
}  // namespace

QString MakeBrandFindNO(const QString& brand, const QString& number, const QString& version) {
    const schema::VersionInfo* info = schema::FindVersion(version);
    // The version is checked before the brand, so a version that searches by find number overrides
    // every brand rule.
    if (info && info->searchByFindNumber()) return MakeFindNO(number);
    if (brand == u"ISUZU") return MakeFindNO_ISUZU(number);
    if (brand == u"NISSAN" || brand == u"UD") return MakeFindNO_NISSAN(number);
    if (brand == u"BENZ") return MakeFindNO(number);
    return QString();
}

QString MakeFindNO_ISUZU(const QString& number) {
    const std::u32string chars = ToCodePoints(number);
    const std::u32string firstTwo = Left(chars, 2);
    // A dash as the second character drops the one-character prefix before it. For example,
    // "8-97123456789" gives "971234567", the first nine characters after the dash; without such a
    // dash, "ABCDEFGHIJK" gives "ABCDEFGHI".
    if (!firstTwo.empty() && firstTwo.back() == U'-') {
        const size_t dash = chars.find(U'-');  // 0-based; the text after it is what counts
        return FromCodePoints(Left(chars.substr(dash + 1), 9));
    }
    return FromCodePoints(Left(chars, 9));
}

QString MakeFindNO_NISSAN(const QString& number) {
    const std::u32string chars = ToCodePoints(number);
    const std::u32string firstSix = Left(chars, 6);
    // Only a dash as the sixth character cuts the number, to its first nine characters:
    // "12345-6789AB" gives "12345-678". Any other number comes back as given, with no cut.
    if (!firstSix.empty() && firstSix.back() == U'-') return FromCodePoints(Left(chars, 9));
    return number;
}

}  // namespace velthorn::keys
