// Files made to exhaust or stall a reader, as a hostile supplier would send them: each is refused
// by velthorn --prepare with a message that names the limit it met, under a memory cap, with
// nothing left beside it; and a stop request ends the preparation wherever it is.
#include <gtest/gtest.h>
#include <signal.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <random>

#include "support/TestSupport.h"
#include "support/ZipWriter.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

const QByteArray kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray kRelations = "http://schemas.openxmlformats.org/package/2006/relationships";
const QByteArray kRelationType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// What the preparation may take at most, whatever the file: the bound the limits are set for.
constexpr qint64 kMostKiB = 300 * 1024;
constexpr qint64 kMiB = 1024 * 1024;

// A part given whole, or as a head, a piece many times over, and a tail.
struct Part {
    QByteArray head;
    QByteArray piece;
    qint64 times = 0;
    QByteArray tail;
};

Part Whole(const QByteArray& xml) {
    return {xml, {}, 0, {}};
}

const QByteArray kHeadingRow =
    "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>PartNO</t></is></c>"
    "<c r=\"B1\" t=\"inlineStr\"><is><t>Price</t></is></c></row>";
const QByteArray kListRow =
    "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>A-1</t></is></c><c r=\"B2\"><v>10</v></c>"
    "</row>";
const QByteArray kSheetHead = "<worksheet xmlns=\"" + kMain + "\"><sheetData>";
const QByteArray kSheetTail = "</sheetData></worksheet>";

// A workbook of one sheet, with shared strings and styles, each part as the case makes it.
void WriteWorkbook(const QString& path, const Part& sheet, const Part& strings,
                   const Part& styles) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ZipWriter zip(file);
    zip.Add("[Content_Types].xml",
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    zip.Add("xl/workbook.xml",
            "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRelationType.chopped(1) +
                "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                "</workbook>");
    zip.Add("xl/_rels/workbook.xml.rels",
            "<Relationships xmlns=\"" + kRelations + "\"><Relationship Id=\"rId1\" Type=\"" +
                kRelationType +
                "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                "<Relationship Id=\"rId2\" Type=\"" +
                kRelationType +
                "sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" +
                kRelationType + "styles\" Target=\"styles.xml\"/></Relationships>");
    const auto add = [&zip](const QString& name, const Part& part) {
        if (part.times == 0) {
            zip.Add(name, part.head + part.tail);
        } else {
            zip.AddRepeated(name, part.head, part.piece, part.times, part.tail);
        }
    };
    add("xl/worksheets/sheet1.xml", sheet);
    add("xl/sharedStrings.xml", strings);
    add("xl/styles.xml", styles);
    zip.Finish();
}

const Part kStrings = Whole("<sst xmlns=\"" + kMain + "\"/>");
const Part kStyles = Whole("<styleSheet xmlns=\"" + kMain +
                           "\"><cellXfs><xf numFmtId=\"0\"/>"
                           "</cellXfs></styleSheet>");

// Letters that pack no better than text does.
QByteArray Scattered(qint64 size) {
    std::mt19937 random(17);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>('a' + random() % 26);
    return bytes;
}

struct Measured {
    int exitCode;  // -1: crashed, killed, or still running after the guard's time
    QString err;
    qint64 peakKiB;
};

// velthorn --prepare under a cap on its address space, with its peak memory measured.
Measured PrepareMeasured(const QString& file, const QString& folder) {
    QProcess process;
    process.start("/usr/bin/time",
                  {"-f", "peak-kib %M", "prlimit", QStringLiteral("--as=%1").arg(2048 * kMiB), "--",
                   Program("velthorn"), "--prepare", file, "--out", folder + "/LIST.db",
                   "--rejects", folder + "/rejects.csv"});
    // A guard against a hang, not a measure of speed.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {-1, "still running after two minutes", 0};
    }
    QString err = QString::fromUtf8(process.readAllStandardError());
    static const QRegularExpression kPeak(QStringLiteral("peak-kib (\\d+)\\s*$"));
    const QRegularExpressionMatch peak = kPeak.match(err);
    err.remove(kPeak);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, err,
            peak.hasMatch() ? peak.captured(1).toLongLong() : -1};
}

bool Measurable() {
    return QFile::exists("/usr/bin/time") && QFile::exists("/usr/bin/prlimit");
}

TEST(Bombs, EachIsRefusedNamingItsLimitUnderTheMemoryBound) {
    if (!Measurable()) GTEST_SKIP() << "needs /usr/bin/time (Debian: time) and prlimit";
    struct Case {
        const char* name;
        std::function<void(const QString&)> write;
        const char* message;  // what the refusal says
    };
    const Case cases[] = {
        {"a gigabyte of blanks between two rows",
         [](const QString& path) {
             WriteWorkbook(path,
                           {kSheetHead + kHeadingRow, " ", 1024 * kMiB, kListRow + kSheetTail},
                           kStrings, kStyles);
         },
         "more than 100 times its packed size"},
        {"one cell of 256 megabytes",
         [](const QString& path) {
             WriteWorkbook(
                 path,
                 {kSheetHead + kHeadingRow + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>",
                  "A", 256 * kMiB, "</t></is></c></row>" + kSheetTail},
                 kStrings, kStyles);
         },
         "more than 100 times its packed size"},
        {"one cell of two megabytes that packs as text does",
         [](const QString& path) {
             WriteWorkbook(path,
                           Whole(kSheetHead + kHeadingRow +
                                 "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>" +
                                 Scattered(2 * kMiB) + "</t></is></c></row>" + kSheetTail),
                           kStrings, kStyles);
         },
         "a piece of XML longer than 1 MiB"},
        {"a cell longer than a spreadsheet's",
         [](const QString& path) {
             WriteWorkbook(path,
                           Whole(kSheetHead + kHeadingRow +
                                 "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>" +
                                 QByteArray(40000, 'x') + "</t></is></c></row>" + kSheetTail),
                           kStrings, kStyles);
         },
         "cell A2: a text is longer than the 32,767 characters a cell holds"},
        {"one shared string of 256 megabytes",
         [](const QString& path) {
             WriteWorkbook(
                 path, Whole(kSheetHead + kHeadingRow + kListRow + kSheetTail),
                 {"<sst xmlns=\"" + kMain + "\"><si><t>", "B", 256 * kMiB, "</t></si></sst>"},
                 kStyles);
         },
         "more than 100 times its packed size"},
        {"styles of 256 megabytes",
         [](const QString& path) {
             WriteWorkbook(path, Whole(kSheetHead + kHeadingRow + kListRow + kSheetTail), kStrings,
                           {"<styleSheet xmlns=\"" + kMain + "\"><cellXfs>", "<xf numFmtId=\"0\"/>",
                            256 * kMiB / 18, "</cellXfs></styleSheet>"});
         },
         "more than the 64 MiB the styles may have"},
        {"three gigabytes of empty elements",
         [](const QString& path) {
             WriteWorkbook(path,
                           {kSheetHead + kHeadingRow, "<x/>", 768 * kMiB, kListRow + kSheetTail},
                           kStrings, kStyles);
         },
         "more than the 2,048 MiB a sheet may have"},
        {"a document type that unfolds entities",
         [](const QString& path) {
             WriteWorkbook(path,
                           Whole("<!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                                 "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>" +
                                 kSheetHead + kHeadingRow + kListRow + kSheetTail),
                           kStrings, kStyles);
         },
         "document type declaration"},
        {"a CSV record of 40 megabytes",
         [](const QString& path) {
             WriteContent(path, "PartNO,Price\nA-1,\"" + QByteArray(40 * kMiB, 'x') + "\"\n");
         },
         "is not closed within 32,767 characters"},
        {"a CSV record of twenty million short cells",
         [](const QString& path) {
             WriteContent(path,
                          "PartNO,Price\n" + QByteArray("x,").repeated(20 * 1000 * 1000) + "\n");
         },
         "is longer than 1,048,576 characters"},
        {"a CSV of 29 megabytes with a quote never closed",
         [](const QString& path) {
             WriteContent(
                 path, "PartNO,Price\n\"A-1,10\n" + QByteArray("B-2,20\n").repeated(29 * kMiB / 7));
         },
         "the quoted cell opened on line 2 is not closed"},
        {"a text file of NUL bytes",
         [](const QString& path) { WriteContent(path, QByteArray(64 * kMiB, '\0')); },
         "holds NUL bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace workspace;
        const QString folder = QFileInfo(workspace.Path("x")).absolutePath();
        const QString file = workspace.Path("supplier.xlsx");
        c.write(file);
        const Measured measured = PrepareMeasured(file, folder);
        EXPECT_EQ(measured.exitCode, 1) << measured.err.toStdString();
        EXPECT_TRUE(measured.err.contains(QString::fromUtf8(c.message)))
            << measured.err.toStdString();
        EXPECT_GT(measured.peakKiB, 0);
        EXPECT_LT(measured.peakKiB, kMostKiB) << "KiB at the peak";
        EXPECT_EQ(workspace.Files(), QStringList({"supplier.xlsx"})) << "nothing is left beside it";
    }
}

// --- stop requests

class StopRequests : public ::testing::Test {
  protected:
    // Starts velthorn --prepare, sends the signal once it has worked a while, and gives the exit.
    int StopAfter(const QString& file, int signal, int afterMs) {
        QProcess process;
        process.start(Program("velthorn"), {"--prepare", file, "--out", workspace.Path("LIST.db"),
                                            "--rejects", workspace.Path("rejects.csv")});
        EXPECT_TRUE(process.waitForStarted());
        QThread::msleep(static_cast<unsigned long>(afterMs));
        EXPECT_EQ(process.state(), QProcess::Running) << "it ended before it was stopped";
        ::kill(static_cast<pid_t>(process.processId()), signal);
        // A guard against a stop request that is not heard, not a measure of how soon it is.
        const bool ended = process.waitForFinished(30000);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        err = QString::fromUtf8(process.readAllStandardError());
        return ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    Workspace workspace;
    QString err;
};

TEST_F(StopRequests, CtrlCATerminateRequestOrAHangUpLeaveNothing) {
    const QString file = workspace.Path("long.csv");
    QByteArray text = "PartNO,TName,Price\n";
    text.reserve(40 * 1000 * 1000);
    for (qint64 i = 0; i < 2000000; ++i) {
        text.append("P-");
        text.append(QByteArray::number(1000000 + (i * 7919) % 2000000));
        text.append(",name,100\n");
    }
    WriteContent(file, text);
    struct Case {
        int signal;
        int exitCode;
        const char* said;
        int afterMs;  // the later, the further the work has gone
    };
    for (const Case& c :
         {Case{SIGINT, 130, "an interrupt (Ctrl+C)", 300},
          Case{SIGTERM, 143, "a terminate request", 2000}, Case{SIGHUP, 129, "a hang-up", 5000}}) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(StopAfter(file, c.signal, c.afterMs), c.exitCode) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.said))) << err.toStdString();
        EXPECT_EQ(workspace.Files(), QStringList({"long.csv"}));
    }
}

TEST(Devices, AreNoSuppliersFiles) {
    // /dev/zero never ends; a pipe cannot be read twice.
    const Outcome outcome = RunVelthorn({"--prepare", "/dev/zero", "--out", "/tmp/never.db"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains("is not a plain file")) << outcome.err.toStdString();
    EXPECT_FALSE(QFile::exists("/tmp/never.db"));
}

}  // namespace
