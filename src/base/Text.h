#pragma once
// Text helpers every layer may use. Only the blank (U+0020) counts as a
// blank: tabs and other white space are part of a value.
#include <QString>
#include <optional>
#include <string>

namespace velthorn {

// Leading and trailing blanks removed; nothing else.
QString TrimBlanks(const QString& text);

// Positions in the key functions count Unicode characters, so they work on code points.
std::u32string ToCodePoints(const QString& text);
QString FromCodePoints(const std::u32string& text);

// A character no one can see in a number, where it stands.
struct HiddenCharacter {
    qsizetype position;  // 1 for the first character, counting characters, not UTF-16 units
    char32_t codePoint;  // a lone surrogate is given as itself
};

// The first character of a number that no one can see or type as a plain blank: control and
// format characters (tab, line breaks, NUL, zero-width space, direction marks, byte-order
// mark, tags), surrogates not in a pair, private-use characters, line and paragraph
// separators, every space but the blank, and the characters Unicode says to draw as nothing
// (variation selectors, fillers, the combining grapheme joiner). Nothing when there is none.
std::optional<HiddenCharacter> FirstHiddenCharacter(const QString& number);

// A character as messages name it: "U+0009", "U+E0020".
QString CodePointName(char32_t c);

// The columns a text takes on a screen or in a spreadsheet's cell: combining marks (Thai vowels
// above and below a letter, tone marks) take none.
int DisplayWidth(const QString& text);

// Text as it may reach a terminal: every control character (C0 but the line feed, DEL, C1) is
// written as \xHH, as ls and git show such names, so that text from a supplier's file (a name
// holding ESC or BEL) can never move the cursor, retitle or clear the terminal. Files keep the
// text as it is; this is for what is printed.
QString ShownText(const QString& text);

}  // namespace velthorn
