// Thousands of damaged versions of small, sound suppliers' files, made with fixed seeds, read by
// each reader under a cap on the process's memory: every one is read or refused with a clear
// error, none crashes the program, exhausts it or stalls it.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <random>

#include "base/Error.h"
#include "office/SheetFile.h"
#include "office/XlsReader.h"
#include "support/TestSupport.h"
#include "support/Workbooks.h"
#include "support/ZipWriter.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

// More than any reader needs for these files, far less than a runaway allocation asks for.
constexpr rlim_t kAddressSpace = rlim_t{3} << 30;
// A guard against a reader that goes round in circles, not a measure of speed.
constexpr qint64 kMostMsPerFile = 20000;

const QByteArray kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray kRelationType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

class Fuzz : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const rlimit cap{kAddressSpace, kAddressSpace};
        setrlimit(RLIMIT_AS, &cap);
    }

    // Reads every row of the file; true when it was read, false when refused with a message.
    // Anything else (another exception, no message, a hang) fails the test.
    bool ReadAll(const QString& path) {
        QElapsedTimer clock;
        clock.start();
        try {
            const std::unique_ptr<office::SheetRows> rows = office::OpenSheetFile(path, {});
            office::SheetRow row;
            while (rows->Next(row)) {
            }
            EXPECT_LT(clock.elapsed(), kMostMsPerFile);
            return true;
        } catch (const VelthornError& error) {
            EXPECT_FALSE(error.message().isEmpty());
            EXPECT_LT(clock.elapsed(), kMostMsPerFile);
            return false;
        } catch (const std::exception& error) {
            ADD_FAILURE() << "not a clear error: " << error.what();
            return false;
        }
    }

    // Damage of one of several kinds, as files meet it on disks and in mail.
    QByteArray Damaged(const QByteArray& sound, std::mt19937& random) {
        QByteArray data = sound;
        const auto below = [&random](qsizetype n) {
            return n <= 0 ? 0 : static_cast<qsizetype>(random() % static_cast<uint32_t>(n));
        };
        switch (random() % 6) {
            case 0:  // bytes changed anywhere
                for (int k = 0, n = 1 + static_cast<int>(random() % 16); k < n; ++k)
                    data[below(data.size())] = static_cast<char>(random());
                break;
            case 1:  // cut short
                data.truncate(below(data.size()));
                break;
            case 2: {  // a piece copied over another
                const qsizetype from = below(data.size()), to = below(data.size());
                const qsizetype length = below(64);
                data.replace(to, std::min(length, data.size() - to), data.mid(from, length));
                break;
            }
            case 3:  // bytes inserted
                data.insert(below(data.size()),
                            QByteArray(1 + below(32), static_cast<char>(random())));
                break;
            case 4:  // a 16- or 32-bit field set to an extreme (sizes, counts, offsets)
                if (data.size() > 4) {
                    const qsizetype at = below(data.size() - 4);
                    const char extremes[] = {'\x00', '\xFF', '\x7F', '\x80'};
                    for (int k = 0; k < (random() % 2 ? 2 : 4); ++k)
                        data[at + k] = extremes[random() % 4];
                }
                break;
            default:  // a line of the file repeated
                if (data.size() > 0) {
                    const qsizetype at = below(data.size());
                    data.insert(at, data.mid(at, below(128)).repeated(1 + below(8)));
                }
        }
        return data;
    }

    // Reads `count` damaged versions of each sound file; both outcomes must occur.
    void Run(const std::vector<QByteArray>& sound, const QString& name, int count, uint32_t seed) {
        std::mt19937 random(seed);
        const QString path = workspace.Path(name);
        int read = 0, refused = 0;
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            WriteContent(path, Damaged(sound[static_cast<size_t>(i) % sound.size()], random));
            (ReadAll(path) ? read : refused)++;
            if (HasFailure()) return;
        }
        // The damage reached the readers: some files still read, many are refused.
        EXPECT_GT(read, count / 50);
        EXPECT_GT(refused, count / 50);
    }

    Workspace workspace;
};

QByteArray Workbook(ZipWriter::Method method) {
    QByteArray file;
    QBuffer out(&file);
    out.open(QIODevice::WriteOnly);
    ZipWriter zip(out);
    zip.Add("[Content_Types].xml",
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>",
            method);
    zip.Add("xl/workbook.xml",
            "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRelationType.chopped(1) +
                "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
            method);
    zip.Add("xl/_rels/workbook.xml.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
            "relationships\"><Relationship Id=\"rId1\" Type=\"" +
                kRelationType +
                "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship "
                "Id=\"rId2\" Type=\"" +
                kRelationType +
                "sharedStrings\" Target=\"sharedStrings.xml\"/>"
                "<Relationship Id=\"rId3\" Type=\"" +
                kRelationType +
                "styles\" Target=\"styles.xml\"/>"
                "</Relationships>",
            method);
    zip.Add("xl/sharedStrings.xml",
            "<sst xmlns=\"" + kMain +
                "\"><si><t>PartNO</t></si><si><t>Price</t></si>"
                "<si><r><t>ผ้า</t></r><r><t>เบรค</t></r></si></sst>",
            method);
    zip.Add("xl/styles.xml",
            "<styleSheet xmlns=\"" + kMain +
                "\"><numFmts><numFmt numFmtId=\"164\" "
                "formatCode=\"dd/mm/yyyy\"/></numFmts><cellXfs><xf numFmtId=\"0\"/><xf "
                "numFmtId=\"164\"/></cellXfs></styleSheet>",
            method);
    zip.Add(
        "xl/worksheets/sheet1.xml",
        "<worksheet xmlns=\"" + kMain +
            "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v>"
            "</c><c r=\"B1\" t=\"s\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\" "
            "t=\"inlineStr\"><is>"
            "<t>A-1</t></is></c><c r=\"B2\"><v>10.5</v></c><c r=\"C2\" s=\"1\"><v>45366</v></c>"
            "</row><row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"B3\"><f>1+1</f><v>2</v></c>"
            "<c r=\"C3\" t=\"e\"><v>#N/A</v></c><c r=\"D3\" t=\"b\"><v>1</v></c></row>"
            "</sheetData></worksheet>",
        method);
    zip.Finish();
    return file;
}

TEST_F(Fuzz, WorkbooksInTheirZipFiles) {
    Run({Workbook(ZipWriter::Method::Stored), Workbook(ZipWriter::Method::Deflated)},
        "damaged.xlsx", 3000, 20261213);
}

TEST_F(Fuzz, TextFiles) {
    const QByteArray utf8 = QStringLiteral(
                                "รหัสสินค้า;ราคา;ชื่อ\r\n00123;1.234,50;\"ผ้า; \"\"เบรค\"\"\"\r\n"
                                "A-2;10;\"two\nlines\"\r\n")
                                .toUtf8();
    const QByteArray utf16 =
        QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(
                                                QStringLiteral("PartNO\tPrice\nA-1\t10\n").utf16()),
                                            2 * 19);
    const QByteArray cp874 = "PartNO,Price,TName\n\"A-1\",10,\xBC\xE9\xD2\xE0\xBA\xC3\xA4\n";
    Run({utf8, utf16, cp874}, "damaged.csv", 3000, 874);
}

TEST_F(Fuzz, OldExcelWorkbooksInTheReaderProcess) {
    if (!office::ReadsXls()) GTEST_SKIP() << "this build reads no .xls files";
    QString why;
    const QString python = PythonWith("xlwt", &why);
    if (python.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QString sound = workspace.Path("sound.xls");
    const QJsonArray rows = {
        QJsonArray{"PartNO", "TName", "Price"},
        QJsonArray{"00123", QStringLiteral("ผ้าเบรค"), 1234.5},
        QJsonArray{90915, QStringLiteral("หัวเทียน"), 99},
        QJsonArray{"A-3", QJsonObject{{"date", "2024-03-15"}}, 5},
    };
    WriteWorkbook(python, "xls", sound,
                  QJsonDocument(QJsonObject{
                      {"sheets", QJsonArray{QJsonObject{{"name", "S"}, {"rows", rows}}}}}));
    Run({ContentOf(sound)}, "damaged.xls", 1000, 97);
}

}  // namespace
