#pragma once
// Text helpers every layer may use. Only the blank (U+0020) counts as a
// blank: tabs and other white space are part of a value.
#include <QString>
#include <string>

namespace velthorn {

// Leading and trailing blanks removed; nothing else.
QString TrimBlanks(const QString& text);

// Positions in the key functions count Unicode characters, so they work on code points.
std::u32string ToCodePoints(const QString& text);
QString FromCodePoints(const std::u32string& text);

// The first character of a number that no one can see or type as a plain blank: control and
// format characters (tab, line breaks, NUL, zero-width space, direction marks, byte-order
// mark), line and paragraph separators and every space but the blank. Negative when none.
qsizetype FirstHiddenCharacter(const QString& number);

// A character as messages name it: "U+0009".
QString CodePointName(QChar c);

}  // namespace velthorn
