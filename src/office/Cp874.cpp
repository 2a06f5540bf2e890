/*
 * Maps one byte of code page 874 to its UTF-16 character. Bytes below 0x80 stand for themselves,
 * 0x80-0x9F go through a table, 0xA0 is the no-break space, and the Thai ranges follow by a fixed
 * offset. Any other byte gives false.
 */
#include "office/Cp874.h"

namespace velthorn::office {

namespace {
// U+FFFF is a Unicode noncharacter, so no defined byte can map to it.
constexpr char16_t kUndefined = 0xFFFF;

// 0x80-0x9F: Windows' punctuation.
constexpr char16_t kHigh[32] = {
    0x20AC,     kUndefined, kUndefined, kUndefined, kUndefined, 0x2026,     kUndefined, kUndefined,
    kUndefined, kUndefined, kUndefined, kUndefined, kUndefined, kUndefined, kUndefined, kUndefined,
    kUndefined, 0x2018,     0x2019,     0x201C,     0x201D,     0x2022,     0x2013,     0x2014,
    kUndefined, kUndefined, kUndefined, kUndefined, kUndefined, kUndefined, kUndefined, kUndefined,
};
}  // namespace

bool Cp874ToUnicode(unsigned char byte, char16_t* character) {
    char16_t c = kUndefined;
    if (byte < 0x80) {
        c = byte;
    } else if (byte < 0xA0) {
        // The 32 entries are indexed from 0x80, and a kUndefined entry falls through to false.
        c = kHigh[byte - 0x80];
    } else if (byte == 0xA0) {
        c = 0x00A0;
    } else if (byte <= 0xDA || (byte >= 0xDF && byte <= 0xFB)) {
        // The Thai block in the order of TIS-620: 0xA1 is U+0E01.
        c = static_cast<char16_t>(0x0E00 + (byte - 0xA0));
    }
    // `character` is written only on success, so the caller's value is untouched for an undefined
    // byte.
    if (c == kUndefined) return false;
    *character = c;
    return true;
}

}  // namespace velthorn::office
