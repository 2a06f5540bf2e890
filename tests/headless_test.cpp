// The headless run as other programs use it: exit statuses, the end message on standard output,
// the detail on standard error, the report as a table, as CSV and as a workbook, the trace, and a
// supplier's own file as the price list.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <map>
#include <vector>

#ifdef _WIN32
#define NOMINMAX
#include <windows.h>
// shellapi.h needs what windows.h declares first.
#include <shellapi.h>
#endif

#include "form/Texts.h"
#include "office/CsvReader.h"
#include "office/XlsxReader.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

// Each test gets its own Workspace. Demo fills it with a generated price list and product
// database, and Paths passes those two files as the two flags that every full run needs.
class HeadlessTest : public ::testing::Test {
  protected:
    // The version string goes into the product database. The default is the one the program
    // accepts, and RunningTheSameListAgainSettles passes another. The part count and chunk size
    // are fixed so that each test starts from the same data.
    void Demo(const char* version = "P.64 (Bar)") {
        demo::DemoOptions options;
        // Path("") is the workspace folder itself, so the demo files sit beside anything a test
        // writes there.
        options.dir = workspace.Path("");
        options.version = version;
        options.parts = 1200;
        options.chunkRows = 500;
        demo::WriteDemo(options);
    }
    QStringList Paths() const {
        return {"--price-list", workspace.priceList(), "--data", workspace.product()};
    }
    Workspace workspace;
};

// Help and version succeed and print on standard output. Every malformed command line is refused
// with exit status 64 and a usage line on standard error, before any file is opened.
TEST_F(HeadlessTest, UsageHelpAndVersion) {
    EXPECT_EQ(RunVelthorn({"--help"}).exitCode, 0);
    EXPECT_TRUE(RunVelthorn({"--help"}).out.contains("--price-list FILE --data FILE"));
    EXPECT_TRUE(RunVelthorn({"--version"}).out.startsWith("velthorn "));
    // The bad lines are an unknown flag, each of the two files given without the other, a flag
    // with no value, and an extra --server after an otherwise complete line.
    for (const QStringList& bad :
         {QStringList{"--bogus"}, QStringList{"--data", "x"}, QStringList{"--price-list", "x"},
          QStringList{"--price-list"},
          QStringList{"--price-list", "x", "--data", "y", "--server", "s"}}) {
        const Outcome result = RunVelthorn(bad);
        EXPECT_EQ(result.exitCode, 64) << bad.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains("usage:"));
    }
}

// A run that stops before anything is merged exits with 2 and prints only its message. Standard
// output must equal the message and one newline, with nothing else.
TEST_F(HeadlessTest, StoppedBeforeMergingExitsTwoWithTheMessage) {
    Demo();
    struct Case {
        const char* name;
        QStringList arguments;
        QString message;
    };
    // This path is never created, so it stands for a missing file in both cases.
    const QString missing = workspace.Path("none.db");
    std::vector<Case> cases = {
        {"price list missing",
         {"--price-list", missing, "--data", workspace.product()},
         QStringLiteral("ที่จัดเก็บข้อมูล  PriceList_DAIHATSU.mdb  หาไม่พบ")},
        {"product missing",
         {"--price-list", workspace.priceList(), "--data", missing},
         QStringLiteral("ที่จัดเก็บข้อมูล  Sarnovik.mdb  หาไม่พบ")},
    };
    // The expected messages name fixed .mdb file names, not the none.db path that was passed. The
    // text is therefore the same whichever missing path is given.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome result = RunVelthorn(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, c.message + "\n");
    }
    // The version is changed to one the program rejects. It is put back before the brand is
    // renamed, so that only the brand lookup stops the second run.
    Exec(workspace.product(), "UPDATE System SET Ver = 'P.99'");
    Outcome result = RunVelthorn(Paths());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(
        result.out,
        QStringLiteral("กำหนด Vertion ของฐานข้อมูลผิด  ให้ติดต่อผู้ติดตั้งระบบ  หรือ  ผู้จำหน่าย Dovrantel\n"));
    Exec(workspace.product(), "UPDATE System SET Ver = 'P.64 (Bar)'");
    Exec(workspace.product(), "UPDATE Brand SET BrandName = 'OTHER' WHERE BrandID = 5");
    result = RunVelthorn(Paths());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, QStringLiteral("ไม่สามารถหา Files DAIHATSU ไม่สามารถบันทึกได้\n"));
}

// Once a run gets past the checks, a failure exits with 1. Standard output carries only the short
// message and standard error carries the database's own reason, here the dropped SPG table.
TEST_F(HeadlessTest, FailureExitsOneWithTheReasonOnStandardError) {
    Demo();
    Exec(workspace.product(), "DROP TABLE SPG");
    const Outcome result = RunVelthorn(Paths());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, QStringLiteral("ไม่สามรถบันทึกได้\n"));
    EXPECT_TRUE(result.err.contains("no such table: SPG")) << result.err.toStdString();
}

// A full run that changes prices prints the report, writes it as CSV, keeps a trace and regroups
// (--reorganise), all in one call.
TEST_F(HeadlessTest, FinishedRunPrintsTheReportAndWritesItAsCsv) {
    Demo();
    const QString csv = workspace.Path("report.csv");
    const QString trace = workspace.Path("trace.sql");
    const Outcome result =
        RunVelthorn(Paths() + QStringList{"--report", csv, "--trace", trace, "--reorganise"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The end message, the report, a blank line and the run's summary.
    const QStringList sections = result.out.split("\n\n");
    // Exactly two sections means the report itself holds no blank line; a blank line inside it
    // would split the output into more pieces.
    ASSERT_EQ(sections.size(), 2) << result.out.toStdString();
    // The first section is the end message, then the heading, then one numbered line per report
    // row. With 5 lines, for example, 5 - 2 = 3 rows, and the summary must state 3.
    const QStringList out = sections[0].split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(out.size(), 3);
    EXPECT_TRUE(sections[1].startsWith(QStringLiteral("สรุปการทำงาน\n")));
    EXPECT_TRUE(
        sections[1].contains(QStringLiteral("ราคาที่ยังต่างจากรายการ  %1  รายการ").arg(out.size() - 2)))
        << sections[1].toStdString();
    EXPECT_EQ(out[0], QStringLiteral("เสร็จแล้วจ้า"));
    EXPECT_TRUE(out[1].startsWith(QStringLiteral("ลำดับ  สินค้าใหม่  รหัสสินค้า")))
        << out[1].toStdString();
    EXPECT_TRUE(out[2].startsWith("1 ")) << out[2].toStdString();
    // Progress went to standard error, the last stage being the regrouping.
    EXPECT_TRUE(result.err.contains(QStringLiteral("กำลังเปลี่ยนราคา  DAIHATSU_1")));
    EXPECT_TRUE(result.err.contains(QStringLiteral("จัดระเบียบเบอร์แทนใหม่  DAIHATSU")));

    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The rest of the file is split after the three BOM bytes. It has the heading and the same
    // rows as the printed report, but not the end message.
    EXPECT_TRUE(content.startsWith("\xEF\xBB\xBF")) << "Excel on Windows reads it as UTF-8";
    const QStringList lines = QString::fromUtf8(content.mid(3)).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.first(), QStringLiteral("ลำดับ,สินค้าใหม่,รหัสสินค้า,รายการ,รุ่น,ราคาเก่า,ราคาใหม่"));
    EXPECT_EQ(lines.size(), out.size() - 1);  // heading and lines, without the end message
    EXPECT_TRUE(lines[1].startsWith("1,"));

#ifndef _WIN32  // Windows keeps a user's files to the user by the folder's access list
    // The trace may hold connection details, so neither group nor others may read it or write to
    // it.
    const QFileInfo info(trace);
    EXPECT_EQ(info.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
#endif
    QFile traced(trace);
    ASSERT_TRUE(traced.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(traced.readAll());
    // Statements are traced with the tag of their connection. The password shows only masked, and
    // neither credential string from the demo appears anywhere.
    EXPECT_TRUE(text.contains("/* cnData */ Select Ver From System ;"));
    EXPECT_TRUE(text.contains("PWD=********"));
    EXPECT_FALSE(text.contains("KXR584762"));
    EXPECT_FALSE(text.contains("PLW528"));
}

// Both runs use --preview, so the first leaves the data unchanged and the second reports the same
// rows. The CSV, read back, is the reference for every workbook cell.
TEST_F(HeadlessTest, TheReportAsAWorkbookHoldsTheCsvsCellsWithAmountsAsNumbers) {
    Demo();
    // Previews: the same report twice, the files left as they were.
    const QString csv = workspace.Path("report.csv");
    const QString xlsx = workspace.Path("report.xlsx");
    ASSERT_EQ(RunVelthorn(Paths() + QStringList{"--preview", "--report", csv}).exitCode, 0);
    const Outcome result = RunVelthorn(Paths() + QStringList{"--preview", "--report", xlsx});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();

    std::vector<std::vector<office::SheetCell>> expected;
    office::CsvReader csvRows(csv, std::nullopt);
    for (office::SheetRow row; csvRows.Next(row);)
        expected.push_back(row.cells);
    ASSERT_GE(expected.size(), 3u);
    office::XlsxReader workbook(xlsx);
    EXPECT_EQ(workbook.sheetName(), texts::kReportSheet);
    size_t line = 0;
    for (office::SheetRow row; workbook.Next(row); ++line) {
        SCOPED_TRACE(line);
        ASSERT_LT(line, expected.size());
        ASSERT_EQ(row.cells.size(), 7u);
        for (size_t col = 0; col < 7; ++col) {
            // Below the heading, column 0 (the row number) and columns 5 and 6 (the old and new
            // price) must be numeric cells when they are not empty. Every other cell, and the
            // whole heading row, stays text.
            const bool amount =
                line > 0 && (col == 0 || col >= 5) && !row.cells[col].text.isEmpty();
            EXPECT_EQ(row.cells[col].number(), amount) << col;
            // CSV guards a cell that starts like a formula with an apostrophe; the workbook needs
            // none.
            QString text = expected[line][col].text;
            if (text.startsWith(u'\'')) text.remove(0, 1);
            EXPECT_EQ(row.cells[col].text, text) << col;
        }
    }
    // The workbook must have as many rows as the CSV, no more (checked in the loop) and no fewer.
    EXPECT_EQ(line, expected.size());
    EXPECT_EQ(expected[0][0].text, QStringLiteral("ลำดับ"));
    EXPECT_EQ(expected[0][6].text, QStringLiteral("ราคาใหม่"));
}

// A supplier's CSV given as --price-list is turned into a price-list database in its own folder
// and then merged. The subfolder keeps what is written beside it apart from the demo files.
TEST_F(HeadlessTest, ASuppliersFileAsThePriceListIsPreparedBesideIt) {
    Demo();
    ASSERT_TRUE(QDir(workspace.Path("")).mkdir("supplier"));
    const QString supplier = workspace.Path("supplier/list.csv");
    {
        QFile file(supplier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A heading and two good rows, then a row with no code and no name, which is the one row
        // expected to be rejected.
        file.write(
            QStringLiteral("รหัสสินค้า,ชื่อสินค้า,ราคา\nX-1,ใหม่หนึ่ง,15\nX-2,ใหม่สอง,25\n,,3\n").toUtf8());
    }
    const Outcome result = RunVelthorn({"--price-list", supplier, "--data", workspace.product()});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith(texts::kFinished + "\n"));
    EXPECT_TRUE(result.out.contains(texts::PrepareRowsWritten("2", "1")));
    EXPECT_TRUE(result.out.contains(texts::PrepareRowsRejected("1")));
    // Standard error reports which heading was matched to each column the program needs.
    EXPECT_TRUE(
        result.err.contains(QStringLiteral("รหัสสินค้า = PartNO, ชื่อสินค้า = TName, ราคา = Price")))
        << result.err.toStdString();
    // The prepared database is named after the brand, sits beside the supplier's file, and holds
    // only the two accepted rows.
    EXPECT_EQ(Rows(workspace.Path("supplier/PriceList_DAIHATSU.db"),
                   "SELECT PartNO, Price FROM PriceList_1 ORDER BY PartNO"),
              QStringList({"X-1|15", "X-2|25"}));
    // The two new parts reach the product table with their names and prices.
    EXPECT_EQ(Rows(workspace.product(),
                   "SELECT TName, Price FROM Pta5 WHERE PartNO LIKE 'X-%' "
                   "ORDER BY PartNO"),
              QStringList({QStringLiteral("ใหม่หนึ่ง|15"), QStringLiteral("ใหม่สอง|25")}));
    EXPECT_TRUE(QFileInfo(workspace.Path("supplier/list.profile.ini")).isFile());

    // A file the columns cannot be found in stops before merging, the reason on standard error.
    {
        QFile file(supplier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Code,Cost\nX-3,5\n");
    }
    // The profile written by the first run is removed, so this run starts from the new headings
    // with no saved profile.
    QFile::remove(workspace.Path("supplier/list.profile.ini"));
    const Outcome stopped = RunVelthorn({"--price-list", supplier, "--data", workspace.product()});
    EXPECT_EQ(stopped.exitCode, 2);
    EXPECT_EQ(stopped.out, texts::kSupplierFileNotPrepared + "\n");
    // The reason names the missing column and quotes the file's headings, so that a user can see
    // what was found.
    EXPECT_TRUE(stopped.err.contains("has no PartNO column; its headings: 'Code', 'Cost'"))
        << stopped.err.toStdString();
}

// Which program is which brand's, as the build lists them beside the programs.
std::map<QString, QString> BrandPrograms() {
    // The map pairs each brand with its program's file name. Lines that do not have exactly two
    // tab-separated fields are skipped, and a later line for the same brand wins. If the file
    // cannot be opened the map is empty, which the size checks in the tests then fail.
    std::map<QString, QString> programs;
    QFile file(QStringLiteral(VELTHORN_BIN_DIR "/brands.tsv"));
    if (!file.open(QIODevice::ReadOnly)) return programs;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        if (fields.size() == 2) programs[fields[0]] = fields[1];
    }
    return programs;
}

TEST_F(HeadlessTest, EachBrandsProgramRunsADemoOfItsBrand) {
    const std::map<QString, QString> programs = BrandPrograms();
    const QStringList brands = {"BENZ", "DAIHATSU", "ISUZU", "NISSAN", "UD", "UD_VOLVO"};
    // The list from the build must name exactly these six brands, no more.
    ASSERT_EQ(programs.size(), size_t(brands.size()));
    // The default brand keeps the program's plain name, which every script runs.
    EXPECT_EQ(programs.at("DAIHATSU"), "velthorn" VELTHORN_EXE_SUFFIX);
    for (const QString& brand : brands) {
        SCOPED_TRACE(brand.toStdString());
        ASSERT_EQ(programs.count(brand), 1u);
        const QString program = QStringLiteral(VELTHORN_BIN_DIR "/") + programs.at(brand);
        // Each program reports the build version with its own brand in parentheses.
        EXPECT_EQ(RunProgram(program, {"--version"}).out,
                  QStringLiteral("velthorn " VELTHORN_VERSION " (%1)\n").arg(brand));
        const QString dir = workspace.Path(brand);
        // A fresh demo of 300 parts is written for each brand in its own folder, named after the
        // brand.
        const Outcome demo =
            RunProgram(Program("velthorn-demo"), {dir, "--brand", brand, "--parts", "300"});
        ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
        const QStringList paths = {"--price-list", dir + "/PriceList_" + brand + ".db", "--data",
                                   dir + "/Sarnovik.db"};
        const Outcome run = RunProgram(program, paths);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("เสร็จแล้วจ้า\n"))) << run.out.toStdString();
        // Its own brand's tables were the ones run on.
        EXPECT_TRUE(run.err.contains(QStringLiteral("กำลังเปลี่ยนราคา  %1_1").arg(brand)))
            << run.err.toStdString();
    }
    // The brand is the program's own: another brand's program finds no brand of its name there.
    const QString dir = workspace.Path("ISUZU");
    // One brand's program is run on a different brand's files. It must stop with exit 2, naming
    // its own brand as the one it cannot find.
    const Outcome other =
        RunProgram(QStringLiteral(VELTHORN_BIN_DIR "/") + programs.at("BENZ"),
                   {"--price-list", dir + "/PriceList_ISUZU.db", "--data", dir + "/Sarnovik.db"});
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_EQ(other.out, QStringLiteral("ไม่สามารถหา Files BENZ ไม่สามารถบันทึกได้\n"));
}

#ifdef _WIN32
// A string of a program's version resource, as Explorer's Details show it.
QString VersionText(const QString& program, const wchar_t* name) {
    // A size of 0 means the file has no version resource, and a distinct marker string reports
    // that. An empty string means that reading or looking up the value failed.
    const std::wstring path = QDir::toNativeSeparators(program).toStdWString();
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &unused);
    if (size == 0) return QStringLiteral("(no version resource)");
    std::vector<char> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return QString();
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    wchar_t* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length))
        return QString();
    // The length that VerQueryValueW returns counts the closing null character, which is dropped
    // here.
    return QString::fromWCharArray(value, int(length) - 1);
}

// Every brand program and the demo program must carry the product name, the build version and
// their own file name. Only the brand programs carry a description naming their brand.
TEST_F(HeadlessTest, EachProgramCarriesItsVersionItsBrandAndTheIcon) {
    std::map<QString, QString> programs = BrandPrograms();
    ASSERT_EQ(programs.size(), 6u);
    programs["velthorn-demo"] = "velthorn-demo" VELTHORN_EXE_SUFFIX;
    for (const auto& [brand, file] : programs) {
        SCOPED_TRACE(file.toStdString());
        const QString program = QStringLiteral(VELTHORN_BIN_DIR "/") + file;
        EXPECT_EQ(VersionText(program, L"ProductName"), "Velthorn");
        EXPECT_EQ(VersionText(program, L"FileVersion"), VELTHORN_VERSION);
        EXPECT_EQ(VersionText(program, L"ProductVersion"), VELTHORN_VERSION);
        EXPECT_EQ(VersionText(program, L"OriginalFilename"), file);
        if (brand != "velthorn-demo") {
            EXPECT_EQ(VersionText(program, L"FileDescription"),
                      QStringLiteral("Velthorn %1 price list update").arg(brand));
        }
        // The icon Explorer and the Start menu show: its small and large images.
        HICON largeIcon = nullptr, smallIcon = nullptr;
        const std::wstring path = QDir::toNativeSeparators(program).toStdWString();
        // Passing index -1 asks how many icons the file holds; exactly one is expected.
        EXPECT_EQ(ExtractIconExW(path.c_str(), -1, nullptr, nullptr, 0), 1u);
        ExtractIconExW(path.c_str(), 0, &largeIcon, &smallIcon, 1);
        EXPECT_NE(largeIcon, nullptr);
        EXPECT_NE(smallIcon, nullptr);
        // The extracted icon handles belong to this test and are released here.
        if (largeIcon) DestroyIcon(largeIcon);
        if (smallIcon) DestroyIcon(smallIcon);
    }
}
#endif

// The runs happen in sequence. The table is captured after the second run, and the third run must
// leave it identical.
TEST_F(HeadlessTest, RunningTheSameListAgainSettles) {
    Demo("V.31");
    // The first run inserts replacement numbers without the import flag, which the next run's
    // update then writes; from there on a run changes nothing.
    ASSERT_EQ(RunVelthorn(Paths()).exitCode, 0);
    ASSERT_EQ(RunVelthorn(Paths()).exitCode, 0);
    const QStringList after = Rows(workspace.product(), "SELECT * FROM Pta5 ORDER BY PartID");
    const Outcome again = RunVelthorn(Paths());
    ASSERT_EQ(again.exitCode, 0);
    EXPECT_EQ(Rows(workspace.product(), "SELECT * FROM Pta5 ORDER BY PartID"), after);
    // No report: the end message is followed by the summary alone, with nothing added.
    EXPECT_TRUE(again.out.startsWith(QStringLiteral("เสร็จแล้วจ้า\n\nสรุปการทำงาน\n")))
        << again.out.toStdString();
    // The summary must also state that no new products were added.
    EXPECT_TRUE(again.out.contains(QStringLiteral("เพิ่มสินค้าใหม่  0  รายการ")));
}

}  // namespace
