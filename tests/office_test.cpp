// Workbooks as suppliers send them: the ZIP container, .xlsx cells of every type as Excel and
// openpyxl store them, dates never as serial numbers, damaged files refused by name, .xls through
// freexl, and the small workbook writer read back by this reader and by openpyxl.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <random>

#include "base/Error.h"
#include "office/CellValues.h"
#include "office/ReadLimits.h"
#include "office/ReportWorkbook.h"
#include "office/XlsReader.h"
#include "office/XlsxReader.h"
#include "office/XlsxStyles.h"
#include "office/ZipReader.h"
#include "support/TestSupport.h"
#include "support/Workbooks.h"
#include "support/ZipWriter.h"

using namespace velthorn;
using namespace velthorn::office;
using namespace velthorn::test;

namespace {

// Each row as "number: cell|cell|...", number cells marked with a leading '#', error values with
// '!', formulas without their result as "(no result)".
QStringList Rendered(SheetRows& rows) {
    QStringList rendered;
    SheetRow row;
    while (rows.Next(row)) {
        QStringList cells;
        for (const SheetCell& cell : row.cells) {
            switch (cell.kind) {
                case CellKind::Number:
                    cells << u'#' + cell.text;
                    break;
                case CellKind::Error:
                    cells << u'!' + cell.text;
                    break;
                case CellKind::NoResult:
                    cells << QStringLiteral("(no result)");
                    break;
                default:
                    cells << cell.text;
            }
        }
        rendered << QString::number(row.number) + QStringLiteral(": ") + cells.join(u'|');
    }
    return rendered;
}

void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The error a call raises, or empty.
template <class F>
QString ErrorOf(F call) {
    try {
        call();
    } catch (const VelthornError& error) {
        return error.message();
    }
    return QString();
}

const QByteArray kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// A workbook shaped as Excel writes one: shared strings (rich text, phonetic runs, escapes),
// styles with custom number formats, the sheet named by an absolute target.
QByteArray ExcelLikeWorkbook(const QByteArray& sheetData, bool date1904,
                             const QByteArray& afterSheetData = {},
                             const QByteArray& secondSheet = {}) {
    const QByteArray workbook =
        "<workbook xmlns=\"" + kMainNamespace +
        "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
        (date1904 ? "<workbookPr date1904=\"1\"/>" : "<workbookPr/>") +
        "<sheets><sheet name=\"ราคา\" sheetId=\"1\" r:id=\"rId3\"/></sheets></workbook>";
    const QByteArray relations =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/styles\" Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/worksheet\" Target=\"/xl/worksheets/sheet1.xml\"/></Relationships>";
    const QByteArray strings =
        "<sst xmlns=\"" + kMainNamespace +
        "\" count=\"6\" uniqueCount=\"6\"><si><t>รหัสสินค้า</t></si><si><t>ราคา</t></si>"
        "<si><t>วันที่</t></si><si><t>00123</t></si>"
        "<si><r><rPr><b/></rPr><t>a</t></r><r><t xml:space=\"preserve\">b </t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>フリガナ</t></rPh></si><si><t>A_x0009_1 _x005F_x0041_</t></si>"
        "</sst>";
    // Style 0 is General although the first cell style format is a date: only cellXfs count.
    const QByteArray styles =
        "<styleSheet xmlns=\"" + kMainNamespace +
        "\"><numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"[$-th-TH]d mmm yy h:mm\"/>"
        "<numFmt numFmtId=\"166\" formatCode=\"&quot;days&quot; 0\"/></numFmts>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
        "<cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
        "<xf numFmtId=\"2\"/><xf numFmtId=\"166\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
    QByteArray file;
    QBuffer out(&file);
    out.open(QIODevice::WriteOnly);
    ZipWriter zip(out);
    zip.Add("xl/workbook.xml", workbook);
    zip.Add("xl/_rels/workbook.xml.rels", relations);
    zip.Add("xl/sharedStrings.xml", strings);
    zip.Add("xl/styles.xml", styles);
    zip.Add("xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + kMainNamespace + "\"><sheetData>" +
                                            sheetData + "</sheetData>" + afterSheetData +
                                            "</worksheet>");
    // A second entry of the same name, as a hand-made or tampered package may have.
    if (!secondSheet.isEmpty()) {
        zip.Add("xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + kMainNamespace +
                                                "\"><sheetData>" + secondSheet +
                                                "</sheetData></worksheet>");
    }
    zip.Finish();
    return file;
}

const QByteArray kEveryCellType =
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
    "<c r=\"C1\" t=\"s\"><v>2</v></c></row>"
    "<row r=\"3\" spans=\"1:27\"><c r=\"A3\" t=\"s\"><v>3</v></c><c r=\"B3\"><v>90915</v></c>"
    "<c r=\"C3\" s=\"1\"><v>45366</v></c><c r=\"D3\" s=\"2\"><v>45366.5</v></c>"
    "<c r=\"E3\" s=\"3\"><v>1234.5</v></c><c r=\"F3\" s=\"4\"><v>7</v></c>"
    "<c r=\"G3\" s=\"5\"><v>45366</v></c><c r=\"H3\"><v>0.10000000000000001</v></c>"
    "<c r=\"I3\"><v>9.0915E4</v></c><c r=\"J3\" t=\"str\"><f>A3&amp;\"X\"</f><v>00123X</v></c>"
    "<c r=\"K3\" t=\"b\"><v>1</v></c><c r=\"L3\" t=\"e\"><v>#N/A</v></c>"
    "<c r=\"M3\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> ผ้าเบรค </t></is></c>"
    "<c r=\"N3\" t=\"s\"><v>4</v></c><c r=\"O3\" t=\"s\"><v>5</v></c>"
    "<c r=\"P3\" t=\"d\"><v>2024-03-15T00:00:00</v></c><c r=\"AA3\"><v>5</v></c></row>"
    "<row><c><v>1</v></c><c t=\"inlineStr\"><is><t>no references</t></is></c></row>";

TEST(Xlsx, CellsOfEveryTypeAsExcelStoresThem) {
    Workspace workspace;
    const QString path = workspace.Path("excel.xlsx");
    WriteFile(path, ExcelLikeWorkbook(kEveryCellType, false));
    XlsxReader reader(path);
    EXPECT_EQ(reader.sheetName(), QStringLiteral("ราคา"));
    const QStringList rows = Rendered(reader);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], QStringLiteral("1: รหัสสินค้า|ราคา|วันที่"));
    EXPECT_EQ(rows[2], QStringLiteral("4: #1|no references"));
    const QStringList cells = rows[1].mid(3).split(u'|');
    struct Case {
        const char* cell;
        QString text;
    };
    const Case cases[] = {
        {"A3 shared string with leading zeros", "00123"},
        {"B3 number cell part number", "#90915"},
        {"C3 custom date format", "2024-03-15"},
        {"D3 Thai date and time format", "2024-03-15 12:00:00"},
        {"E3 two-decimal format is no date", "#1234.5"},
        {"F3 quoted d is no date", "#7"},
        {"G3 built-in date format 14", "2024-03-15"},
        {"H3 seventeen digits", "#0.1"},
        {"I3 exponent", "#90915"},
        {"J3 formula text", "00123X"},
        {"K3 boolean", "TRUE"},
        {"L3 error", "!#N/A"},
        {"M3 inline string keeps its blanks", QStringLiteral(" ผ้าเบรค ")},
        {"N3 rich text without its phonetic run", "ab "},
        {"O3 escapes", "A\t1 _x0041_"},
        {"P3 ISO date cell", "2024-03-15"},
    };
    ASSERT_EQ(cells.size(), 27);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].cell);
        EXPECT_EQ(cells[static_cast<qsizetype>(i)], cases[i].text);
    }
    EXPECT_EQ(cells[25], "");
    EXPECT_EQ(cells[26], "#5") << "AA is the 27th column";
}

TEST(Xlsx, WhatNoSpreadsheetShowsIsNoRow) {
    Workspace workspace;
    const QString path = workspace.Path("hidden.xlsx");
    // A row in an extension after the sheet's data, and a row of another namespace inside it.
    WriteFile(path,
              ExcelLikeWorkbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                "<x:row xmlns:x=\"urn:other\" r=\"2\"><c r=\"A2\"><v>9</v></c>"
                                "</x:row><row r=\"3\"><c r=\"A3\"><v>3</v></c></row>",
                                false,
                                "<extLst><ext uri=\"{x}\"><row r=\"4\"><c r=\"A4\" t=\"inlineStr\">"
                                "<is><t>EVIL-1</t></is></c></row></ext></extLst>"));
    XlsxReader reader(path);
    EXPECT_EQ(Rendered(reader), QStringList({QStringLiteral("1: รหัสสินค้า"), "3: #3"}));
}

TEST(Xlsx, FormulasErrorsAndTheirResults) {
    Workspace workspace;
    const QString path = workspace.Path("formulas.xlsx");
    WriteFile(
        path,
        ExcelLikeWorkbook(
            // The result a spreadsheet saved; none (a program that does not calculate);
            // an empty text result; error values.
            "<row r=\"1\"><c r=\"A1\"><f>2*3</f><v>6</v></c><c r=\"B1\"><f>2*3</f><v/></c>"
            "<c r=\"C1\"><f>2*3</f></c><c r=\"D1\" t=\"str\"><f>\"\"</f><v></v></c>"
            "<c r=\"E1\" t=\"e\"><f>NA()</f><v>#N/A</v></c><c r=\"F1\" t=\"e\"><v>#REF!</v></c>"
            "<c r=\"G1\" t=\"str\"><f>A1&amp;\"x\"</f><v>6x</v></c></row>",
            false));
    XlsxReader reader(path);
    EXPECT_EQ(Rendered(reader), QStringList({"1: #6|(no result)|(no result)||!#N/A|!#REF!|6x"}));
}

TEST(Zip, TwoEntriesOfOneNameRefuseTheFile) {
    Workspace workspace;
    const QString path = workspace.Path("twice.xlsx");
    // Readers differ on which of the two is the sheet: LibreOffice and openpyxl take the last.
    WriteFile(path, ExcelLikeWorkbook("<row r=\"1\"><c r=\"A1\"><v>10</v></c></row>", false, {},
                                      "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
    const QString error = ErrorOf([&] { XlsxReader reader(path); });
    EXPECT_TRUE(error.contains("two parts named xl/worksheets/sheet1.xml")) << error.toStdString();
    // Part names are the same in either case.
    QByteArray file;
    {
        QBuffer out(&file);
        out.open(QIODevice::WriteOnly);
        ZipWriter zip(out);
        zip.Add("xl/workbook.xml", "<workbook/>");
        zip.Add("XL/Workbook.xml", "<workbook/>");
        zip.Finish();
    }
    WriteFile(path, file);
    EXPECT_TRUE(ErrorOf([&] { ZipReader reader(path); }).contains("two parts named"));
}

TEST(Xlsx, TheNineteenFourDateSystem) {
    Workspace workspace;
    const QString path = workspace.Path("mac.xlsx");
    WriteFile(path, ExcelLikeWorkbook(kEveryCellType, true));
    XlsxReader reader(path);
    const QStringList cells = Rendered(reader)[1].mid(3).split(u'|');
    EXPECT_EQ(cells[2], "2028-03-16");
}

TEST(CellValues, DateSerials) {
    struct Case {
        double serial;
        bool date1904;
        QString text;
    };
    const Case cases[] = {
        {1, false, "1900-01-01"},
        {59, false, "1900-02-28"},
        {60, false, "1900-02-29"},
        {61, false, "1900-03-01"},
        {45366, false, "2024-03-15"},
        {45366.75, false, "2024-03-15 18:00:00"},
        {45366.9999999, false, "2024-03-16"},
        {0.5, false, "12:00:00"},
        {0, true, "1904-01-01"},
        {-1, false, ""},
        {3e6, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(DateText(c.serial, c.date1904), c.text);
    }
}

TEST(CellValues, NumbersAsASpreadsheetShowsThem) {
    // To 15 significant digits, as Excel and LibreOffice keep and show numbers.
    const std::pair<double, QString> numbers[] = {
        {90915.0, "90915"},
        {1234.5, "1234.5"},
        {0.1 + 0.2, "0.3"},
        {12.34565, "12.34565"},
        {0.00005, "0.00005"},
        {123456789.123456789, "123456789.123457"},
        {1.0 / 3, "0.333333333333333"},
        {1e20, "100000000000000000000"},
        {1e-7, "0.0000001"},
        {-0.0, "0"},
        {-12.25, "-12.25"},
    };
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(NumberText(value), text) << text.toStdString();
    const std::pair<QString, QString> stored[] = {
        {"90915", "90915"},
        {"9.0915E4", "90915"},
        {"0.10000000000000001", "0.1"},
        {"-0", "0"},
        {"12345678901234567890", "12345678901234567890"},
        {"abc", "abc"},
    };
    for (const auto& [text, shown] : stored)
        EXPECT_EQ(NumberTextFromStored(text), shown) << text.toStdString();
}

TEST(XlsxStyles, WhichNumberFormatsAreDates) {
    struct Case {
        int id;
        const char* code;
        bool date;
    };
    const Case cases[] = {
        {14, "", true},
        {22, "", true},
        {45, "", true},
        {71, "", true},
        {0, "", false},
        {2, "", false},
        {49, "", false},
        {164, "dd/mm/yyyy", true},
        {164, "General", false},
        {164, "#,##0.00 \"บาท\"", false},
        {164, "\"days\" 0", false},
        {164, "[Red]0.00", false},
        {164, "0.00_);[h]", false},
        {164, "[h]:mm", true},
        {164, "0\\d", false},
        {164, "0.00E+00", false},
        {14, "0.00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.code);
        EXPECT_EQ(IsDateFormat(c.id, QString::fromUtf8(c.code)), c.date);
    }
}

TEST(Xlsx, CellReferences) {
    const std::pair<const char*, qsizetype> cases[] = {
        {"A1", 0},    {"Z9", 25}, {"AA1", 26}, {"AZ2", 51}, {"XFD1", 16383},
        {"XFE1", -1}, {"1A", -1}, {"b7", 1},   {"A1B", -1},
    };
    for (const auto& [reference, column] : cases)
        EXPECT_EQ(ColumnOfReference(QString::fromLatin1(reference)), column) << reference;
}

TEST(Zip, WhatTheWriterStoresTheReaderGivesBack) {
    Workspace workspace;
    std::mt19937 random(7);
    QByteArray noise(100000, Qt::Uninitialized);
    for (char& byte : noise)
        byte = static_cast<char>(random());
    const QByteArray text = QByteArray("ผ้าเบรคหน้า 10000-005 ").repeated(50000);
    struct Entry {
        QString name;
        QByteArray data;
        ZipWriter::Method method;
    };
    const Entry entries[] = {
        {"empty", {}, ZipWriter::Method::Stored},
        {"empty-deflated", {}, ZipWriter::Method::Deflated},
        {QStringLiteral("ชื่อไทย.txt"), "stored as it is", ZipWriter::Method::Stored},
        {"folder/text.xml", text, ZipWriter::Method::Deflated},
        {"noise.bin", noise, ZipWriter::Method::Deflated},
    };
    const QString path = workspace.Path("round.zip");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ZipWriter zip(file);
        for (const Entry& entry : entries)
            zip.Add(entry.name, entry.data, entry.method);
        zip.Finish();
    }
    EXPECT_LT(QFileInfo(path).size(), text.size() / 20 + noise.size() + 2000);
    ZipReader reader(path);
    ASSERT_EQ(reader.entries().size(), std::size(entries));
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name.toStdString());
        EXPECT_EQ(reader.ReadAll(entry.name, limits::kSheetBytes, "a part"), entry.data);
        // In small reads, as an XML reader takes it.
        const std::unique_ptr<ZipEntryDevice> device =
            reader.Open(entry.name, limits::kSheetBytes, "a part");
        QByteArray pieces;
        while (!device->atEnd()) {
            const QByteArray piece = device->read(4093);
            ASSERT_FALSE(device->failed()) << device->errorString().toStdString();
            pieces += piece;
        }
        EXPECT_EQ(pieces, entry.data);
    }
}

TEST(Zip, ManyEntriesNeedTheZip64EndRecord) {
    QString why;
    const QString python = PythonWith("zipfile", &why);
    if (python.isEmpty()) GTEST_SKIP() << why.toStdString();
    Workspace workspace;
    const QString path = workspace.Path("many.zip");
    RunPython(python,
              "import sys, zipfile\n"
              "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
              "    for i in range(70000): z.writestr(f'e{i}', str(i))\n",
              {path});
    ZipReader reader(path);
    ASSERT_EQ(reader.entries().size(), 70000u);
    EXPECT_EQ(reader.ReadAll("e69999", limits::kSmallPartBytes, "a part"), "69999");
}

TEST(Xlsx, DamagedFilesAreRefusedWithTheReason) {
    Workspace workspace;
    const QByteArray sound = ExcelLikeWorkbook(kEveryCellType, false);
    const QString soundPath = workspace.Path("sound.xlsx");
    WriteFile(soundPath, sound);
    // Where the sheet's compressed data lies.
    const ZipEntry sheet = *ZipReader(soundPath).Find("xl/worksheets/sheet1.xml");
    const qsizetype data = static_cast<qsizetype>(sheet.localHeaderOffset) + 30 + sheet.name.size();
    QByteArray flipped = sound;
    flipped[data + static_cast<qsizetype>(sheet.compressedSize) / 2] ^= 0x55;
    QByteArray plainZip;
    {
        QBuffer out(&plainZip);
        out.open(QIODevice::WriteOnly);
        ZipWriter zip(out);
        zip.Add("word/document.xml", "<w/>");
        zip.Finish();
    }
    struct Case {
        const char* name;
        QByteArray content;
        QString message;
    };
    const Case cases[] = {
        {"cut short", sound.left(sound.size() / 2), "has no central directory"},
        {"a byte of the sheet changed", flipped, "xl/worksheets/sheet1.xml is damaged"},
        {"no workbook in it", plainZip, "is a ZIP file but no Excel workbook"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = workspace.Path(QString::fromLatin1(c.name) + ".xlsx");
        WriteFile(path, c.content);
        const QString error = ErrorOf([&] {
            XlsxReader reader(path);
            Rendered(reader);
        });
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
    }
    const QString error = ErrorOf([&] { XlsxReader(soundPath, "Sheet9"); });
    EXPECT_TRUE(error.contains(QStringLiteral("has no sheet named 'Sheet9'; its sheets: ราคา")))
        << error.toStdString();
}

// A supplier's workbook as openpyxl writes it, in both sheet formats of this project's fixtures.
QJsonDocument SupplierWorkbook() {
    const QJsonArray heading = {QStringLiteral("รหัสสินค้า"), QStringLiteral("ราคา"),
                                QStringLiteral("วันที่"), QStringLiteral("ลงเวลา")};
    const QJsonArray first = {"00123", 1234.5,
                              QJsonObject{{"date", "2024-03-15"}, {"format", "dd/mm/yyyy"}},
                              QJsonObject{{"datetime", "2024-03-15T10:30:00"}}};
    const QJsonArray second = {90915, 100, QJsonValue(), QStringLiteral("ผ้าเบรค")};
    return QJsonDocument(QJsonObject{
        {"sheets", QJsonArray{QJsonObject{{"name", "Sheet1"},
                                          {"rows", QJsonArray{QJsonArray{"first sheet"}}}},
                              QJsonObject{{"name", QStringLiteral("ราคา 2567")},
                                          {"rows", QJsonArray{heading, first, second}}}}}});
}

const QStringList kSupplierRows = {
    QStringLiteral("1: รหัสสินค้า|ราคา|วันที่|ลงเวลา"),
    QStringLiteral("2: 00123|#1234.5|2024-03-15|2024-03-15 10:30:00"),
    QStringLiteral("3: #90915|#100||ผ้าเบรค"),
};

TEST(Xlsx, AWorkbookWrittenByOpenpyxlAndASheetPickedByName) {
    QString why;
    const QString python = PythonWith("openpyxl", &why);
    if (python.isEmpty()) GTEST_SKIP() << why.toStdString();
    Workspace workspace;
    const QString path = workspace.Path("supplier.xlsx");
    WriteWorkbook(python, "xlsx", path, SupplierWorkbook());
    XlsxReader first(path);
    EXPECT_EQ(first.sheetNames(), QStringList({"Sheet1", QStringLiteral("ราคา 2567")}));
    EXPECT_EQ(Rendered(first), QStringList({"1: first sheet"}));
    XlsxReader picked(path, QStringLiteral("ราคา 2567"));
    EXPECT_EQ(Rendered(picked), kSupplierRows);
}

TEST(Xls, AWorkbookWrittenByXlwt) {
    if (!ReadsXls()) {
        const QString error = ErrorOf([] { OpenXls("any.xls"); });
        EXPECT_TRUE(error.contains("save it as .xlsx or .csv"));
        GTEST_SKIP() << "this build reads no .xls files";
    }
    QString why;
    const QString python = PythonWith("xlwt", &why);
    if (python.isEmpty()) GTEST_SKIP() << why.toStdString();
    Workspace workspace;
    const QString path = workspace.Path("supplier.xls");
    WriteWorkbook(python, "xls", path, SupplierWorkbook());
    const std::unique_ptr<SheetRows> picked = OpenXls(path, QStringLiteral("ราคา 2567"));
    EXPECT_EQ(Rendered(*picked), kSupplierRows);
    const QString error = ErrorOf([&] { OpenXls(path, "Sheet9"); });
    EXPECT_TRUE(error.contains(QStringLiteral("its sheets: Sheet1, ราคา 2567")))
        << error.toStdString();
}

TEST(Xls, ADamagedFileEndsInAClearErrorNeverACrash) {
    if (!ReadsXls()) GTEST_SKIP() << "this build reads no .xls files";
    QString why;
    const QString python = PythonWith("xlwt", &why);
    if (python.isEmpty()) GTEST_SKIP() << why.toStdString();
    Workspace workspace;
    const QString path = workspace.Path("damaged.xls");
    WriteWorkbook(python, "xls", path, SupplierWorkbook());
    QByteArray bytes = ReadFile(path);
    // One record's header changed (a LABELSST record given another type and a longer length):
    // freexl reads past its buffer on it.
    const qsizetype at = bytes.indexOf(QByteArray("\xFD\x00\x0A\x00", 4));
    ASSERT_GE(at, 0);
    bytes.replace(at, 4, QByteArray("\xFD\xFF\x7F\x00", 4));
    WriteFile(path, bytes);
    const QString error = ErrorOf([&] {
        const std::unique_ptr<SheetRows> rows = OpenXls(path, QStringLiteral("ราคา 2567"));
        Rendered(*rows);
    });
    EXPECT_TRUE(error.startsWith(path + " cannot be read: ")) << error.toStdString();
}

TEST(Xls, AReaderThatDiesOrBabblesIsAClearError) {
    if (!ReadsXls()) GTEST_SKIP() << "this build reads no .xls files";
    Workspace workspace;
    const QString file = workspace.Path("any.xls");
    WriteFile(file, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    struct Case {
        const char* name;
        QByteArray script;
        const char* message;
    };
    const Case cases[] = {
        {"killed by a signal", "kill -SEGV $$", "its reader stopped on it (signal 11)"},
        {"no sheet at all", "printf 'garbage'", "its reader lost its way"},
        {"rows out of order",
         "printf 'VXLS1\\nR\\002\\000\\000\\000\\000\\000R\\001\\000\\000\\000\\000\\000E'",
         "its reader lost its way"},
        {"a cell longer than the stream",
         "printf 'VXLS1\\nR\\001\\000\\000\\000\\001\\000"
         "\\000\\000\\000\\377\\377\\377\\177'",
         "its reader lost its way"},
        {"its own reason", "echo 'velthorn-xls-reader: any.xls cannot be read: reason' >&2; exit 1",
         "any.xls cannot be read: reason"},
    };
    const QByteArray before = qgetenv("VELTHORN_XLS_READER");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString reader = workspace.Path("reader.sh");
        WriteFile(reader, "#!/bin/sh\n" + c.script + "\n");
        QFile::setPermissions(reader, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("VELTHORN_XLS_READER", QFile::encodeName(reader));
        const QString error = ErrorOf([&] {
            const std::unique_ptr<SheetRows> rows = OpenXls(file);
            Rendered(*rows);
        });
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
    }
    if (before.isNull()) {
        qunsetenv("VELTHORN_XLS_READER");
    } else {
        qputenv("VELTHORN_XLS_READER", before);
    }
}

TEST(ReportWorkbook, ReadBackByThisReaderAndByOpenpyxl) {
    Workspace workspace;
    const QString path = workspace.Path("written.xlsx");
    const QString huge = QString(40000, u'ก');
    const QList<ReportColumn> columns = {
        {QStringLiteral("ลำดับ"), ColumnKind::Count},
        {QStringLiteral("รหัสสินค้า"), ColumnKind::Text},
        {QStringLiteral("รายการ"), ColumnKind::Text},
        {QStringLiteral("ราคา"), ColumnKind::Amount},
    };
    const QList<QStringList> rows = {
        {"1", "00123", QStringLiteral(" ผ้าเบรค <หน้า> & \"ซ้าย\" "), "1234.5"},
        {"2", "=1+1", "A\t1 _x0041_ \x1B[31m", "-3"},
        {"3", "", huge, "1234567890123.4567"},
    };
    WriteReportWorkbook(path, QStringLiteral("รายงาน"), columns, rows);
    EXPECT_EQ(QDir(workspace.Path("")).entryList({"*.part"}, QDir::Files), QStringList())
        << "no working file is left";

    XlsxReader reader(path);
    EXPECT_EQ(reader.sheetName(), QStringLiteral("รายงาน"));
    const QString cut = CellText(huge);
    EXPECT_EQ(cut.size(), limits::kCellCharacters);
    EXPECT_TRUE(cut.endsWith(kCutMark));
    EXPECT_EQ(
        Rendered(reader),
        QStringList({QStringLiteral("1: ลำดับ|รหัสสินค้า|รายการ|ราคา"),
                     QStringLiteral("2: #1|00123| ผ้าเบรค <หน้า> & \"ซ้าย\" |#1234.5"),
                     QStringLiteral("3: #2|=1+1|A\t1 _x0041_ \x1B[31m|#-3"),
                     // More digits than a spreadsheet keeps: text, exact.
                     QStringLiteral("4: #3||") + cut + QStringLiteral("|1234567890123.4567")}));

    QString why;
    const QString python = PythonWith("openpyxl", &why);
    if (python.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QJsonObject sheet = ReadWithOpenpyxl(python, path)["sheets"][0].toObject();
    EXPECT_EQ(sheet["name"].toString(), QStringLiteral("รายงาน"));
    const QJsonArray read = sheet["rows"].toArray();
    ASSERT_EQ(read.size(), 4);
    EXPECT_EQ(read[1][1], QJsonValue("00123"));
    EXPECT_EQ(read[1][3], QJsonValue(1234.5)) << "a number cell, not text";
    EXPECT_EQ(read[2][1], QJsonValue("=1+1")) << "text, never a formula";
    EXPECT_EQ(read[2][3], QJsonValue(-3));
    EXPECT_EQ(sheet["bold"].toArray(), QJsonArray({"A1", "B1", "C1", "D1"}));
    EXPECT_EQ(sheet["frozen"].toString(), "A2");
    EXPECT_EQ(sheet["filter"].toString(), "A1:D4");
    const QJsonObject formats = sheet["formats"].toObject();
    EXPECT_EQ(formats["D2"].toString(), "#,##0.00##");
    EXPECT_EQ(formats["B2"].toString(), "@");
    // The Thai names' column is wider than the line numbers', and none is wider than 60.
    const QJsonObject widths = sheet["widths"].toObject();
    EXPECT_GT(widths["C"].toDouble(), widths["A"].toDouble());
    EXPECT_LE(widths["C"].toDouble(), 61.0);
}

}  // namespace
