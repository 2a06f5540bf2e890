/*
 * Walks the BIFF record stream of an .xls workbook to recover one sheet's formula results and
 * BOOLERR values. RecordAt reads each length-prefixed record and raises if it overruns the stream.
 * ReadFormulaResults first scans the globals up to the first EOF for BOUNDSHEET, CODEPAGE and
 * RECALCID. It then jumps to the chosen sheet's BOF offset and reads the sheet's records,
 * following a FORMULA holding text into the STRING and CONTINUE records after it. EightBit and
 * Biff8Characters turn string bytes into text, and results go into a map keyed by row and column.
 */
#include "office/xls/FormulaResults.h"

#include <QtEndian>
#include <cstring>
#include <vector>

#include "base/Error.h"
#include "office/CellValues.h"
#include "office/Cp874.h"

namespace velthorn::office::xls {

namespace {

constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kCodePage = 0x0042;
constexpr quint16 kRecalcId = 0x01C1;
constexpr quint16 kFormula = 0x0006;
constexpr quint16 kString = 0x0207;
constexpr quint16 kBoolErr = 0x0205;
constexpr quint16 kContinue = 0x003C;

// One record: its type, its data without the 4-byte header, and the offset of the record after it.
struct Record {
    quint16 type = 0;
    QByteArray data;
    qsizetype next = 0;  // where the record after it begins
};

quint16 U16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 U32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

[[noreturn]] void Damaged(const QString& why) {
    throw VelthornError(QStringLiteral("its workbook stream is damaged: ") + why);
}

bool RecordAt(const QByteArray& stream, qsizetype at, Record& record) {
    // Fewer than 4 bytes left means no more records, reported as false rather than damage, so the
    // loops simply stop at the stream's end.
    if (at + 4 > stream.size()) return false;
    record.type = U16(stream.constData() + at);
    const quint16 length = U16(stream.constData() + at + 2);
    // The length is a 16-bit field, so one record carries at most 65,535 data bytes.
    if (at + 4 + length > stream.size())
        Damaged(QStringLiteral("a record at byte %1 runs past its end").arg(at));
    record.data = stream.mid(at + 4, length);
    record.next = at + 4 + length;
    return true;
}

QString ErrorText(unsigned char code) {
    // Codes not listed come out as "#ERROR(n)", with the code in decimal.
    switch (code) {
        case 0x00:
            return QStringLiteral("#NULL!");
        case 0x07:
            return QStringLiteral("#DIV/0!");
        case 0x0F:
            return QStringLiteral("#VALUE!");
        case 0x17:
            return QStringLiteral("#REF!");
        case 0x1D:
            return QStringLiteral("#NAME?");
        case 0x24:
            return QStringLiteral("#NUM!");
        case 0x2A:
            return QStringLiteral("#N/A");
        default:
            return QStringLiteral("#ERROR(%1)").arg(code);
    }
}

// Bytes of an 8-bit string of a BIFF5 file, in the workbook's code page.
QString EightBit(const char* data, qsizetype size, int codePage) {
    // Every code page but 874 is read as Latin-1, one character per byte.
    if (codePage != 874) return QString::fromLatin1(data, size);
    QString text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        // c starts as '?', the value kept for any byte the conversion call does not set.
        char16_t c = u'?';
        Cp874ToUnicode(static_cast<unsigned char>(data[i]), &c);
        text[i] = QChar(c);
    }
    return text;
}

// A BIFF8 unicode string of `count` characters from `at` in the pieces of a STRING record and
// its CONTINUE records: each continuation begins with its own flags byte.
QString Biff8Characters(const std::vector<QByteArray>& pieces, qsizetype at, bool wide,
                        quint16 count) {
    QString text;
    size_t piece = 0;
    // at indexes into the current piece; in the first piece the characters begin at 3, after the
    // count and flags bytes.
    while (text.size() < count && piece < pieces.size()) {
        const QByteArray& data = pieces[piece];
        // A character never straddles pieces: a wide character needs two bytes left in the current
        // piece.
        while (text.size() < count && at + (wide ? 2 : 1) <= data.size()) {
            if (wide) {
                text += QChar(U16(data.constData() + at));
                at += 2;
            } else {
                text += QChar(static_cast<unsigned char>(data[at]));
                at += 1;
            }
        }
        if (text.size() < count) {
            // Each CONTINUE piece opens with a flags byte whose low bit sets the width for the
            // rest of the text, so reading resumes at byte 1. With a count of 5 and room for 3
            // wide characters, the next piece supplies 2, one byte each if its flags byte is 0.
            if (++piece >= pieces.size() || pieces[piece].isEmpty()) break;
            wide = (pieces[piece][0] & 0x01) != 0;
            at = 1;
        }
    }
    // Running out of pieces before count characters raises instead of returning partial text.
    if (text.size() < count) Damaged(QStringLiteral("a formula's text is cut short"));
    return text;
}

}  // namespace

SheetCells ReadFormulaResults(const QByteArray& stream, const QString& sheet, int index) {
    Record record;
    if (!RecordAt(stream, 0, record) || record.type != kBof || record.data.size() < 2)
        Damaged(QStringLiteral("it does not begin with a BOF record"));
    // A version field of 0x0600 in the first BOF marks BIFF8; anything else is read with BIFF5
    // rules.
    const bool biff8 = U16(record.data.constData()) == 0x0600;
    // The workbook's globals: the sheets and where they begin, the code page, the engine.
    struct Bound {
        quint32 offset;
        QString name;
        bool worksheet;
    };
    std::vector<Bound> sheets;
    // 1252 holds until a CODEPAGE record is met, and records are read in order, so a BIFF5 sheet
    // name seen before it is read as Latin-1.
    int codePage = 1252;
    bool calculated = false;
    qsizetype at = record.next;
    while (RecordAt(stream, at, record) && record.type != kEof) {
        const char* data = record.data.constData();
        // BOUNDSHEET: bytes 0..3 give the sheet's BOF offset in the stream, byte 5 its type, byte
        // 6 the name length in characters, and in BIFF8 byte 7 the flags byte.
        if (record.type == kBoundSheet && record.data.size() >= 8) {
            // Charts and macro sheets (types other than 0) have no cells to read.
            const bool worksheet = static_cast<unsigned char>(data[5]) == 0;
            const int count = static_cast<unsigned char>(data[6]);
            QString name;
            if (biff8) {
                const bool wide = (data[7] & 0x01) != 0;
                // A name that would run past the record stays empty, but the sheet is still
                // listed, so positions keep matching the record order that index counts.
                if (8 + count * (wide ? 2 : 1) <= record.data.size()) {
                    for (int i = 0; i < count; ++i) {
                        name += wide ? QChar(U16(data + 8 + 2 * i))
                                     : QChar(static_cast<unsigned char>(data[8 + i]));
                    }
                }
            } else if (7 + count <= record.data.size()) {
                name = EightBit(data + 7, count, codePage);
            }
            sheets.push_back({U32(data), name, worksheet});
        } else if (record.type == kCodePage && record.data.size() >= 2) {
            codePage = U16(data);
        } else if (record.type == kRecalcId) {
            calculated = true;
        }
        at = record.next;
    }
    SheetCells result;
    const Bound* chosen = nullptr;
    for (const Bound& bound : sheets) {
        // Names compare exactly here, case included.
        if (bound.name == sheet) chosen = &bound;
    }
    // A negative or too-large index selects nothing.
    if (!chosen && index >= 0 && static_cast<size_t>(index) < sheets.size())
        chosen = &sheets[static_cast<size_t>(index)];
    // No match, or a sheet that is not a worksheet, yields an empty map rather than an error.
    if (!chosen || !chosen->worksheet) return result;

    at = chosen->offset;
    // The offset comes from the file, so it must land on a BOF record.
    if (!RecordAt(stream, at, record) || record.type != kBof)
        Damaged(QStringLiteral("its sheet does not begin where the workbook says"));
    int depth = 1;  // charts embedded in the sheet bring BOF and EOF records of their own
    at = record.next;
    // Ends at the EOF that brings depth back to 0, or at the stream's end.
    while (depth > 0 && RecordAt(stream, at, record)) {
        // at moves past this record first, so a FORMULA's search for its STRING starts right after
        // it.
        at = record.next;
        const char* data = record.data.constData();
        if (record.type == kBof) {
            ++depth;
        } else if (record.type == kEof) {
            --depth;
        } else if (depth == 1 && record.type == kBoolErr && record.data.size() >= 8) {
            SheetCell cell;
            if (data[7] != 0) {
                cell = {ErrorText(static_cast<unsigned char>(data[6])), CellKind::Error};
            } else {
                cell = {data[6] != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
                        CellKind::Boolean};
            }
            result.cells[{U16(data), U16(data + 2)}] = cell;
        } else if (depth == 1 && record.type == kFormula && record.data.size() >= 14) {
            // The first two u16 fields are row and column; the result fills the 8 bytes from
            // offset 6.
            const std::pair<quint32, quint16> where{U16(data), U16(data + 2)};
            const char* value = data + 6;
            SheetCell cell;
            // When the top two of those 8 bytes are not 0xFFFF, the 8 bytes are the double itself;
            // otherwise byte 0 says which kind of result follows.
            if (U16(value + 6) != 0xFFFF) {
                double number = 0;
                std::memcpy(&number, value, sizeof number);  // little-endian, as the hosts are
                cell = {NumberText(number), CellKind::Number};
                // Empty text from NumberText leaves the cell with no result.
                if (cell.text.isEmpty()) cell.kind = CellKind::NoResult;
            } else {
                switch (static_cast<unsigned char>(value[0])) {
                    case 0: {
                        // The text follows in a STRING record, perhaps continued.
                        std::vector<QByteArray> pieces;
                        Record next;
                        qsizetype after = at;
                        if (RecordAt(stream, after, next) && next.type == kString) {
                            pieces.push_back(next.data);
                            after = next.next;
                            while (RecordAt(stream, after, next) && next.type == kContinue) {
                                pieces.push_back(next.data);
                                after = next.next;
                            }
                            // Moves at past the STRING and CONTINUE records so the outer loop does
                            // not see them again; with no STRING next, at is left alone.
                            at = after;
                        }
                        if (pieces.empty() || pieces[0].size() < 2) {
                            cell.kind = CellKind::NoResult;
                            break;
                        }
                        // The count is in characters; in BIFF8, byte 2 is the flags byte whose low
                        // bit means two bytes per character.
                        const quint16 count = U16(pieces[0].constData());
                        if (biff8) {
                            if (pieces[0].size() < 3) Damaged(QStringLiteral("a STRING record"));
                            cell.text =
                                Biff8Characters(pieces, 3, (pieces[0][2] & 0x01) != 0, count);
                        } else {
                            if (2 + count > pieces[0].size())
                                Damaged(QStringLiteral("a STRING record"));
                            cell.text = EightBit(pieces[0].constData() + 2, count, codePage);
                        }
                        break;
                    }
                    case 1:
                        cell = {value[2] != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
                                CellKind::Boolean};
                        break;
                    case 2:
                        cell = {ErrorText(static_cast<unsigned char>(value[2])), CellKind::Error};
                        break;
                    case 3:
                        // Empty text: a result only where an engine calculated it.
                        if (!calculated) cell.kind = CellKind::NoResult;
                        break;
                    default:
                        cell.kind = CellKind::NoResult;
                        break;
                }
            }
            // A later record for the same cell overwrites an earlier one.
            result.cells[where] = cell;
        }
    }
    return result;
}

}  // namespace velthorn::office::xls
