/*
 * Decides a text file's encoding and turns its bytes into text, 64 KiB at a time. The constructor
 * peeks for a byte-order mark. A named encoding wins over the mark, and the mark wins over the
 * content; with neither, IsUtf8 scans the whole device and the device is rewound. Read then
 * decodes each chunk: CP874 byte by byte through Cp874ToUnicode, UTF-8 first checked strictly by
 * Utf8Check and then passed through a QStringDecoder, UTF-16 through the decoder alone. Line
 * counts are kept only for messages.
 */
#include "office/TextDecoder.h"

#include "base/Error.h"
#include "office/Cp874.h"

namespace velthorn::office {

namespace {
constexpr qint64 kChunk = 64 * 1024;

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16LEBom("\xFF\xFE");
const QByteArray kUtf16BEBom("\xFE\xFF");

QString ByteName(unsigned char byte) {
    return QStringLiteral("0x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
}
}  // namespace

// Strict UTF-8, fed a buffer at a time: a sequence may be split between two buffers.
struct Utf8Check {
    // This state carries across Feed calls, so a sequence split between two buffers is still
    // checked whole.
    int pending = 0;                              // continuation bytes still to come
    // Narrowed only for the byte after a lead byte, and reset after each continuation byte. After
    // E0 the next byte must lie in A0..BF, so the overlong E0 80 80 is refused at its second byte.
    unsigned char lowest = 0x80, highest = 0xBF;  // the range of the next continuation byte
    // The 1-based line of the byte being checked, used for messages.
    qint64 lines = 1;

    // The offset of the first byte that breaks the rules, or -1.
    qsizetype Feed(const QByteArray& bytes) {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (pending > 0) {
                if (byte < lowest || byte > highest) return i;
                lowest = 0x80;
                highest = 0xBF;
                --pending;
                continue;
            }
            if (byte == '\n') ++lines;
            if (byte < 0x80) continue;
            // C0 and C1 would only start overlong forms, and F5..FF and stray continuation bytes
            // 80..BF start nothing, so each of these falls to the refusal below.
            if (byte >= 0xC2 && byte <= 0xDF) {
                pending = 1;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                pending = 2;
                if (byte == 0xE0) lowest = 0xA0;   // no overlong forms
                if (byte == 0xED) highest = 0x9F;  // no surrogates
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                pending = 3;
                if (byte == 0xF0) lowest = 0x90;
                if (byte == 0xF4) highest = 0x8F;  // nothing beyond U+10FFFF
            } else {
                return i;
            }
        }
        return -1;
    }
};

std::optional<TextEncoding> EncodingNamed(const QString& name) {
    // Trimmed and upper-cased, so " utf-8 " is accepted.
    const QString key = name.trimmed().toUpper();
    if (key == u"UTF-8" || key == u"UTF8") return TextEncoding::Utf8;
    if (key == u"UTF-16" || key == u"UTF16") return TextEncoding::Utf16;
    if (key == u"UTF-16LE" || key == u"UTF16LE") return TextEncoding::Utf16LE;
    if (key == u"UTF-16BE" || key == u"UTF16BE") return TextEncoding::Utf16BE;
    if (key == u"CP874" || key == u"TIS-620" || key == u"TIS620" || key == u"WINDOWS-874") {
        return TextEncoding::Cp874;
    }
    return std::nullopt;
}

QString EncodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return QStringLiteral("UTF-8");
        case TextEncoding::Utf16:
            return QStringLiteral("UTF-16");
        case TextEncoding::Utf16LE:
            return QStringLiteral("UTF-16LE");
        case TextEncoding::Utf16BE:
            return QStringLiteral("UTF-16BE");
        case TextEncoding::Cp874:
            return QStringLiteral("CP874");
    }
    return QString();
}

QString EncodingNames() {
    return QStringLiteral("UTF-8, UTF-16, UTF-16LE, UTF-16BE, CP874, TIS-620, WINDOWS-874");
}

bool IsUtf8(QIODevice& device, const StopCheck& stop, bool* nul) {
    Utf8Check check;
    bool utf8 = true;
    while (true) {
        if (stop) stop();
        const QByteArray bytes = device.read(kChunk);
        // At the end the file counts as UTF-8 only when no sequence is left open: a file that ends
        // in a lone C3 does not.
        if (bytes.isEmpty()) return utf8 && check.pending == 0;
        // The NUL test comes before the UTF-8 check, because NUL is valid UTF-8 and is refused
        // only as a sign of no text.
        if (nul && bytes.contains('\0')) {
            *nul = true;
            return false;
        }
        // Not UTF-8: read on only to look for NUL bytes.
        if (utf8 && check.Feed(bytes) >= 0) {
            utf8 = false;
            if (!nul) return false;
        }
    }
}

TextDecoder::TextDecoder(QIODevice& device, std::optional<TextEncoding> encoding, QString fileName,
                         const StopCheck& stop)
    : device_(device), fileName_(std::move(fileName)) {
    // peek does not consume, so the mark stays in the device until the encoding has been decided.
    const QByteArray start = device_.peek(3);
    std::optional<TextEncoding> marked;
    qint64 mark = 0;
    if (start.startsWith(kUtf8Bom)) {
        marked = TextEncoding::Utf8;
        mark = 3;
    } else if (start.startsWith(kUtf16LEBom)) {
        marked = TextEncoding::Utf16LE;
        mark = 2;
    } else if (start.startsWith(kUtf16BEBom)) {
        marked = TextEncoding::Utf16BE;
        mark = 2;
    }
    // Plain UTF-16 becomes big-endian only behind a big-endian mark, and little-endian behind a
    // little-endian mark or none.
    if (encoding == TextEncoding::Utf16) {
        encoding = marked == TextEncoding::Utf16BE ? TextEncoding::Utf16BE : TextEncoding::Utf16LE;
    }
    if (encoding) {
        encoding_ = *encoding;
    } else if (marked) {
        encoding_ = *marked;
    } else {
        bool nul = false;
        // The scan reads the device to its end, so the device must be rewound; a device that
        // cannot seek is refused.
        encoding_ = IsUtf8(device_, stop, &nul) ? TextEncoding::Utf8 : TextEncoding::Cp874;
        if (nul) {
            throw VelthornError(
                QStringLiteral("%1 is no text file of a price list: it holds NUL bytes. A text "
                               "file in UTF-16 without a byte-order mark is read with "
                               "--encoding UTF-16; a workbook is saved as .xlsx or .csv")
                    .arg(fileName_));
        }
        if (!device_.seek(0)) Invalid(QStringLiteral("it cannot be read twice"));
    }
    // The mark is not text; a mark of another encoding than the one named stays as bytes.
    if (marked == encoding_) device_.read(mark);
    switch (encoding_) {
        case TextEncoding::Utf8:
            decoder_.emplace(QStringConverter::Utf8);
            utf8Check_ = std::make_unique<Utf8Check>();
            break;
        case TextEncoding::Utf16LE:
            decoder_.emplace(QStringConverter::Utf16LE);
            break;
        case TextEncoding::Utf16BE:
            decoder_.emplace(QStringConverter::Utf16BE);
            break;
        // Plain UTF-16 never gets here, since it was resolved above; CP874 uses its own table, so
        // it has neither a decoder nor a check.
        case TextEncoding::Utf16:
        case TextEncoding::Cp874:
            break;
    }
}

TextDecoder::~TextDecoder() = default;

void TextDecoder::Invalid(const QString& what) const {
    throw VelthornError(QStringLiteral("%1 cannot be read as %2 text: %3")
                            .arg(fileName_, EncodingName(encoding_), what));
}

// Each byte maps to one UTF-16 unit, so the text is sized to the byte count and filled in place.
// The line is advanced after the byte is checked, so a bad byte is reported on its own line.
QString TextDecoder::DecodeCp874(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!Cp874ToUnicode(byte, &out[i])) {
            Invalid(QStringLiteral("byte %1 on line %2 is no character of Thai Windows (CP874); "
                                   "name the file's encoding with --encoding")
                        .arg(ByteName(byte))
                        .arg(line_));
        }
        if (byte == '\n') ++line_;
    }
    return text;
}

bool TextDecoder::Read(QString& text) {
    const QByteArray bytes = device_.read(kChunk);
    if (bytes.isEmpty()) {
        // Only UTF-8 tracks a sequence left open at the end of the file.
        if (utf8Check_ && utf8Check_->pending > 0)
            Invalid(QStringLiteral("the file ends inside a character"));
        return false;
    }
    if (encoding_ == TextEncoding::Cp874) {
        text = DecodeCp874(bytes);
        return true;
    }
    if (utf8Check_) {
        // The bytes are checked before they are decoded, so a message names the exact byte and its
        // line; QStringDecoder keeps its own state between calls.
        const qsizetype bad = utf8Check_->Feed(bytes);
        if (bad >= 0) {
            Invalid(QStringLiteral("byte %1 on line %2 is not UTF-8; name the file's encoding "
                                   "with --encoding")
                        .arg(ByteName(static_cast<unsigned char>(bytes[bad])))
                        .arg(utf8Check_->lines));
        }
    }
    text = (*decoder_)(bytes);
    // Here only an approximate line is known, counted from the text decoded before this chunk.
    if (decoder_->hasError()) Invalid(QStringLiteral("near line %1").arg(line_));
    line_ += text.count(u'\n');
    return true;
}

}  // namespace velthorn::office
