// Suppliers' text files: the encoding told from the bytes (a byte-order mark, strict UTF-8, else
// Thai Windows CP874), decoded a buffer at a time; the separator told from the first lines; cells
// split by the CSV rules; and the cells of the CSV files the program writes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include "base/Error.h"
#include "office/Cp874.h"
#include "office/CsvField.h"
#include "office/CsvReader.h"
#include "office/TextDecoder.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::office;
using namespace velthorn::test;

namespace {

// รหัส (code) and ราคา (price) in CP874, and the same words in UTF-8.
const QByteArray kCodeCp874 = "\xC3\xCB\xD1\xCA";
const QByteArray kPriceCp874 = "\xC3\xD2\xA4\xD2";
// kCode and kPrice are what kCodeCp874 and kPriceCp874 must decode to, so each encoding case can
// be compared against one and the same QString.
const QString kCode = QStringLiteral("รหัส");
const QString kPrice = QStringLiteral("ราคา");

// Builds UTF-16 bytes by hand, one QChar at a time and with no byte-order mark, so each test
// decides whether a mark goes in front; for example ร (U+0E23) becomes 0x23 0x0E little-endian and
// 0x0E 0x23 big-endian.
QByteArray Utf16(const QString& text, bool littleEndian) {
    QByteArray bytes;
    for (QChar c : text) {
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xFF);
        // The two-byte QByteArray is built low-then-high or high-then-low; appending to a copy
        // keeps `bytes` growing by exactly two bytes per QChar.
        bytes += littleEndian ? QByteArray(1, low).append(high) : QByteArray(1, high).append(low);
    }
    return bytes;
}

// Runs the bytes through a TextDecoder over an in-memory buffer and joins every piece; a null
// `named` leaves the choice of encoding to the bytes, and `encoding`, when given, receives the
// decoder's choice.
QString Decoded(const QByteArray& bytes, std::optional<TextEncoding> named,
                TextEncoding* encoding = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The file name passed here is what error messages report; the error test checks that
    // "list.csv" appears in each message.
    TextDecoder decoder(buffer, named, QStringLiteral("list.csv"));
    // The encoding is read before the first Read, so the detection tests expect the decoder to
    // have chosen it when it is built.
    if (encoding) *encoding = decoder.encoding();
    QString all, piece;
    // Read hands back the text a piece at a time and returns false at the end; the joined pieces
    // must equal the whole text even where a character straddles two pieces.
    while (decoder.Read(piece))
        all += piece;
    return all;
}

template <class F>
QString ErrorOf(F call) {
    try {
        call();
    } catch (const VelthornError& error) {
        return error.message();
    }
    return QString();
}

TEST(Cp874, TheCodePageTable) {
    // The sampled pairs span ASCII, the punctuation between 0x80 and 0x9F, 0xA0, and both ends of
    // the Thai block; the entries with no printable form are written as code points.
    const std::pair<unsigned char, char16_t> defined[] = {
        {0x41, u'A'},   {0x80, u'€'}, {0x85, u'…'}, {0x91, u'‘'},   {0x92, u'’'},
        {0x93, u'“'},   {0x94, u'”'}, {0x95, u'•'}, {0x96, u'–'},   {0x97, u'—'},
        {0xA0, 0x00A0}, {0xA1, u'ก'}, {0xC3, u'ร'}, {0xDA, 0x0E3A}, {0xDF, u'฿'},
        {0xE0, u'เ'},   {0xF0, u'๐'}, {0xF9, u'๙'}, {0xFB, 0x0E5B},
    };
    for (const auto& [byte, expected] : defined) {
        char16_t c = 0;
        EXPECT_TRUE(Cp874ToUnicode(byte, &c)) << int(byte);
        EXPECT_EQ(c, expected) << int(byte);
    }
    int undefined = 0;
    // Counts the upper-half bytes with no mapping; of the 128 bytes from 0x80 to 0xFF, 31 are
    // expected to be undefined, which leaves 97 defined.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        char16_t c = 0;
        if (!Cp874ToUnicode(static_cast<unsigned char>(byte), &c)) ++undefined;
    }
    // 0x81-0x84, 0x86-0x90, 0x98-0x9F, 0xDB-0xDE, 0xFC-0xFF
    EXPECT_EQ(undefined, 4 + 11 + 8 + 4 + 4);
    // The bytes chosen sit at the ends of undefined runs, where an off-by-one in a range would
    // show.
    for (unsigned char byte : {0x81, 0x90, 0x98, 0x9F, 0xDB, 0xDE, 0xFC, 0xFF}) {
        char16_t c = 0;
        EXPECT_FALSE(Cp874ToUnicode(byte, &c)) << int(byte);
    }
}

TEST(TextDecoder, TheEncodingIsToldFromTheBytes) {
    const QString line = kCode + QStringLiteral(",") + kPrice + QStringLiteral("\n");
    struct Case {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
    };
    const Case cases[] = {
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + line.toUtf8(), TextEncoding::Utf8},
        {"UTF-8 without one", line.toUtf8(), TextEncoding::Utf8},
        {"UTF-16LE with its mark", "\xFF\xFE" + Utf16(line, true), TextEncoding::Utf16LE},
        {"UTF-16BE with its mark", "\xFE\xFF" + Utf16(line, false), TextEncoding::Utf16BE},
        {"CP874", kCodeCp874 + "," + kPriceCp874 + "\n", TextEncoding::Cp874},
    };
    // Each case must both decode to the same line and report its encoding, so a wrong detection
    // and a wrong decoding are caught separately.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextEncoding told{};
        EXPECT_EQ(Decoded(c.bytes, std::nullopt, &told), line);
        EXPECT_EQ(told, c.encoding);
    }
    TextEncoding told{};
    // Strict UTF-8 is tried before CP874, so bytes that are all ASCII are reported as UTF-8.
    EXPECT_EQ(Decoded("PartNO,Price\n", std::nullopt, &told), "PartNO,Price\n");
    EXPECT_EQ(told, TextEncoding::Utf8) << "plain ASCII reads the same either way";
}

TEST(TextDecoder, StrictUtf8) {
    // The invalid cases are overlong forms, a surrogate, a value above U+10FFFF, a lead byte that
    // never starts a sequence, a sequence cut short and a lone continuation byte; the three valid
    // ones are one, three and four bytes per character.
    const std::pair<const char*, bool> cases[] = {
        {"plain", true},
        {"\xE0\xB8\x81", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xC0\xAF", false},
        {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xF5\x80\x80\x80", false},
        {"\xE0\xB8", false},
        {"\x80", false},
    };
    for (const auto& [bytes, valid] : cases) {
        QBuffer buffer;
        // Each case gets a fresh buffer opened from the start, since IsUtf8 reads the device it is
        // given.
        buffer.setData(QByteArray(bytes));
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(IsUtf8(buffer), valid) << QByteArray(bytes).toHex().toStdString();
    }
}

TEST(TextDecoder, ANamedEncodingOverridesTheBytes) {
    // Names match regardless of letter case, TIS-620 and Windows-874 both map to CP874, "UTF-16"
    // is kept apart from the two byte orders, and an unknown name gives no encoding.
    const std::pair<const char*, std::optional<TextEncoding>> names[] = {
        {"utf-8", TextEncoding::Utf8},        {"UTF-16", TextEncoding::Utf16},
        {"utf-16le", TextEncoding::Utf16LE},  {"UTF-16BE", TextEncoding::Utf16BE},
        {"cp874", TextEncoding::Cp874},       {"TIS-620", TextEncoding::Cp874},
        {"Windows-874", TextEncoding::Cp874}, {"latin-1", std::nullopt},
    };
    for (const auto& [name, encoding] : names)
        EXPECT_EQ(EncodingNamed(QString::fromLatin1(name)), encoding) << name;
    // CP874 bytes that happen to be valid UTF-8 are read as the operator says.
    const QByteArray ambiguous = "\xC3\xA1";  // รก in CP874, á in UTF-8
    // With no name given, the two bytes pass the strict UTF-8 check and decode as one character.
    EXPECT_EQ(Decoded(ambiguous, std::nullopt), QStringLiteral("á"));
    EXPECT_EQ(Decoded(ambiguous, TextEncoding::Cp874), QStringLiteral("รก"));
    // UTF-16 without a mark is little-endian; with one, the mark decides.
    EXPECT_EQ(Decoded(Utf16(kCode, true), TextEncoding::Utf16), kCode);
    // With the name Utf16, a big-endian mark still wins over the little-endian default.
    EXPECT_EQ(Decoded("\xFE\xFF" + Utf16(kCode, false), TextEncoding::Utf16), kCode);
}

TEST(TextDecoder, BytesThatAreNoTextNameTheByteAndTheLine) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<TextEncoding> encoding;
        QString message;
    };
    const Case cases[] = {
        {"undefined in CP874", "PartNO\n" + kCodeCp874 + "\xDB\n", std::nullopt,
         "byte 0xDB on line 2 is no character of Thai Windows (CP874)"},
        {"not UTF-8 although named so", "a\nb\nc\xFF\n", TextEncoding::Utf8,
         "byte 0xFF on line 3 is not UTF-8"},
        {"UTF-8 cut inside a character", "a\n\xE0\xB8", TextEncoding::Utf8,
         "the file ends inside a character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Decoded is called only for its throw; the text it would return is ignored.
        const QString error = ErrorOf([&] { Decoded(c.bytes, c.encoding); });
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        EXPECT_TRUE(error.contains("list.csv")) << error.toStdString();
    }
}

TEST(TextDecoder, CharactersSplitBetweenBuffersAreWhole) {
    // A buffer is 64 KiB: every character of a long Thai text crosses a boundary somewhere.
    const QString thai = QStringLiteral("ผ้าเบรคหน้า").repeated(10000);
    // Thai letters take three bytes in UTF-8; if the first boundary falls at byte 65536 = 3 ×
    // 21845 + 1, shifts 0, 1 and 2 put it one byte into a character, at its start and two bytes
    // in.
    for (int shift = 0; shift < 3; ++shift) {
        const QString text = QString(shift, u'x') + thai;
        EXPECT_EQ(Decoded(text.toUtf8(), std::nullopt), text);
        EXPECT_EQ(Decoded("\xFF\xFE" + Utf16(text, true), std::nullopt), text);
    }
}

TEST(Csv, CellsFollowTheCsvRules) {
    struct Case {
        const char* name;
        QString text;
        QStringList cells;
        qsizetype consumed;
    };
    // `consumed` counts the line break too, both bytes of a CRLF; a blank line yields one empty
    // cell rather than none.
    const Case cases[] = {
        {"plain", "a,b,c\nnext", {"a", "b", "c"}, 6},
        {"CRLF", "a,b\r\nnext", {"a", "b"}, 5},
        {"CR alone", "a,b\rnext", {"a", "b"}, 4},
        {"quoted separator", "\"a,b\",c\n", {"a,b", "c"}, 8},
        {"doubled quote", "\"say \"\"hi\"\"\",x\n", {"say \"hi\"", "x"}, 15},
        {"line break inside quotes", "\"two\nlines\",x\n", {"two\nlines", "x"}, 14},
        {"empty cells", ",,\n", {"", "", ""}, 3},
        {"a quote inside an unquoted cell", "12\" wheel,x\n", {"12\" wheel", "x"}, 12},
        {"text after the closing quote", "\"ab\"c,x\n", {"abc", "x"}, 8},
        {"a blank line", "\nx", {""}, 1},
        {"the last line without a break", "a,b", {"a", "b"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qsizetype pos = 0;
        QStringList cells;
        // The fourth argument true says the text ends here, so a final line without a break still
        // completes a record.
        ASSERT_EQ(SplitRecord(c.text, pos, u',', true, cells), Split::Record);
        EXPECT_EQ(cells, c.cells);
        EXPECT_EQ(pos, c.consumed);
    }
    // Text that stops where more may follow waits for it.
    for (const QString& partial : {QString("a,b"), QString("\"open\nquote"), QString("a\r"),
                                   QString("\"ends on a quote\"")}) {
        qsizetype pos = 0;
        QStringList cells;
        // With the fourth argument false, each of these could still change: a lone CR may be
        // followed by LF, and a closing quote by a second quote that doubles it.
        EXPECT_EQ(SplitRecord(partial, pos, u',', false, cells), Split::NeedMore)
            << partial.toStdString();
        // On NeedMore the position stays where it was, so the caller can call again from the same
        // start once more text is in.
        EXPECT_EQ(pos, 0);
    }
    qsizetype pos = 0;
    QStringList cells;
    // With the text ended and the quote still open, the result is OpenQuote instead of NeedMore.
    EXPECT_EQ(SplitRecord(QStringLiteral("\"never closed\n"), pos, u',', true, cells),
              Split::OpenQuote);
}

TEST(Csv, TheSeparatorSplitsTheFirstLinesMostConsistently) {
    // In the semicolon case a comma would give 1, 2 and 2 cells, while a semicolon gives 2 on
    // every line; commas inside quotes or names do not count; a title and a blank line above the
    // headings do not stop the comma from being found; with nothing to split, the comma is the
    // fallback.
    const std::pair<QString, QChar> cases[] = {
        {"PartNO,Price\n1,100\n2,200\n", u','},
        {"PartNO;Price\n1;1,50\n2;2,75\n", u';'},
        {"PartNO\tName\tPrice\n1\tA, B\t100\n2\tC, D\t200\n", u'\t'},
        {"\"Part, No\";Price\n\"1,2\";100\n", u';'},
        {"Price list of May\n\nPartNO,Name,Price\n1,a,1\n2,b,2\n", u','},
        {"one column\nonly\n", u','},
    };
    for (const auto& [text, separator] : cases)
        EXPECT_EQ(DetectSeparator(text, true), separator) << text.toStdString();
}

// Read writes the bytes into the workspace file, reads them back through CsvReader, and turns each
// row into "number: cells joined by |"; it also keeps the separator the reader settled on.
class CsvFile : public ::testing::Test {
  protected:
    QStringList Read(const QByteArray& bytes, std::optional<TextEncoding> encoding = {}) {
        const QString path = workspace.Path("list.csv");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        CsvReader reader(path, encoding);
        QStringList rows;
        SheetRow row;
        while (reader.Next(row)) {
            QStringList cells;
            for (const SheetCell& cell : row.cells)
                cells << cell.text;
            rows << QString::number(row.number) + ": " + cells.join(u'|');
        }
        // The separator is taken after every row has been read, so it is the one used for the
        // whole file.
        separator = reader.separator();
        return rows;
    }
    QChar separator;
    Workspace workspace;
};

TEST_F(CsvFile, RowsAreNumberedAsASpreadsheetShowsThem) {
    // The byte-order mark is dropped, leading zeros stay as text, the quoted CRLF stays inside its
    // cell while the row keeps number 2, and the blank line counts as row 3.
    EXPECT_EQ(Read("\xEF\xBB\xBFPartNO,Name\r\n00123,\"two\r\nlines\"\r\n\r\n9,x"),
              QStringList({"1: PartNO|Name", "2: 00123|two\r\nlines", "3: ", "4: 9|x"}));
}

TEST_F(CsvFile, TabSeparatedCp874) {
    // Tabs separate here, so "1,234.50" stays one cell.
    EXPECT_EQ(Read(kCodeCp874 + "\t" + kPriceCp874 + "\n001\t1,234.50\n"),
              QStringList({"1: " + kCode + "|" + kPrice, "2: 001|1,234.50"}));
    EXPECT_EQ(separator, u'\t');
}

TEST_F(CsvFile, ARecordLongerThanABuffer) {
    // Cells as long as a spreadsheet's cell may be: the record spans several buffers, one of its
    // quoted cells a line break.
    const QByteArray name = QByteArray("x").repeated(32767);
    // The record comes to 97,546 bytes (two cells of 32,767, two halves of 16,000 and 12 bytes of
    // quotes, separators and breaks), more than one 64 KiB buffer.
    const QByteArray half = QByteArray("y").repeated(16000);
    const QString cell = QString::fromLatin1(name);
    const QString lines = QString::fromLatin1(half + "\n" + half);
    EXPECT_EQ(Read("a,\"" + name + "\"," + name + ",\"" + half + "\n" + half + "\",b\nc,d,e\n"),
              QStringList({"1: a|" + cell + "|" + cell + "|" + lines + "|b", "2: c|d|e"}));
}

TEST_F(CsvFile, AQuoteNeverClosedNamesItsLine) {
    const QString error = ErrorOf([&] { Read("a,b\nc,d\n\"open,e\nf\n"); });
    EXPECT_TRUE(error.contains("the quoted cell opened on line 3 is never closed"))
        << error.toStdString();
}

TEST(CsvField, CellsASpreadsheetShowsAsTheTextTheyAre) {
    // Cells holding the separator, a quote or a line break are quoted with quotes doubled; cells
    // starting with =, -, +, @ or a tab get a leading apostrophe; Thai text and the empty string
    // pass through unchanged.
    const std::pair<QString, QString> cases[] = {
        {"plain", "plain"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"=SUM(A1)", "'=SUM(A1)"},
        {"-5", "'-5"},
        {"+1", "'+1"},
        {"@x", "'@x"},
        {"\tx", "'\tx"},
        {QStringLiteral("ผ้าเบรค"), QStringLiteral("ผ้าเบรค")},
        {"", ""},
    };
    for (const auto& [text, cell] : cases)
        EXPECT_EQ(CsvField(text), cell) << text.toStdString();
    // CsvLine joins the cells with commas and ends with "\n", so an empty last cell leaves a
    // trailing comma.
    EXPECT_EQ(CsvLine({"1", "a,b", ""}), "1,\"a,b\",\n");
}

}  // namespace
