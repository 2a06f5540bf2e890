#pragma once
// Thai Windows code page 874: TIS-620 with Windows' additions. Kept as a table of its own, since
// Qt's Windows build has no ICU to convert it.
#include <QChar>

namespace velthorn::office {

// The character a byte stands for; false for the bytes the code page leaves undefined
// (0x81-0x84, 0x86-0x90, 0x98-0x9F, 0xDB-0xDE, 0xFC-0xFF).
bool Cp874ToUnicode(unsigned char byte, char16_t* character);

}  // namespace velthorn::office
