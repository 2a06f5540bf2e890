#pragma once
// A text file's bytes as characters, a buffer at a time: a byte-order mark names the encoding;
// otherwise the file is UTF-8 when every byte of it is valid UTF-8, and Thai Windows (CP874) when
// not. The whole file is never held in memory: telling UTF-8 from CP874 reads it through once.
#include <QIODevice>
#include <QString>
#include <QStringDecoder>
#include <memory>
#include <optional>

#include "office/SheetRows.h"

namespace velthorn::office {

enum class TextEncoding {
    Utf8,
    Utf16,  // the byte-order mark decides, little-endian without one
    Utf16LE,
    Utf16BE,
    Cp874,
};

// The encoding an operator names (case ignored): UTF-8, UTF-16, UTF-16LE, UTF-16BE, CP874,
// TIS-620, WINDOWS-874.
std::optional<TextEncoding> EncodingNamed(const QString& name);
QString EncodingName(TextEncoding encoding);
// The names EncodingNamed accepts, for messages.
QString EncodingNames();

// Every byte of the device, from where it stands to its end, is valid UTF-8 (overlong forms,
// surrogates and values beyond U+10FFFF are not). Reads the device to its end, asking `stop`
// for every buffer. `nul`, when given, is set when a NUL byte was met (the reading then stops).
bool IsUtf8(QIODevice& device, const StopCheck& stop = {}, bool* nul = nullptr);

struct Utf8Check;

class TextDecoder {
  public:
    // The device must be open and at its start. `encoding` overrides what the content tells.
    // `fileName` names the file in messages. Telling the encoding reads the file through once,
    // asking `stop` for every buffer; a file with NUL bytes and no encoding named is no text
    // file of a price list and is refused.
    TextDecoder(QIODevice& device, std::optional<TextEncoding> encoding, QString fileName,
                const StopCheck& stop = {});
    ~TextDecoder();

    TextEncoding encoding() const { return encoding_; }
    // The next characters, at most a buffer's worth; false at the end. Raises, naming the byte
    // and the line, on bytes that are no text in the encoding.
    bool Read(QString& text);

  private:
    [[noreturn]] void Invalid(const QString& what) const;
    QString DecodeCp874(const QByteArray& bytes);

    QIODevice& device_;
    QString fileName_;
    TextEncoding encoding_ = TextEncoding::Utf8;
    std::optional<QStringDecoder> decoder_;
    std::unique_ptr<Utf8Check> utf8Check_;
    qint64 line_ = 1;  // of the bytes read so far, for messages
};

}  // namespace velthorn::office
