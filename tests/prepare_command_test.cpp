// velthorn --prepare as an operator runs it: a supplier's workbook into a price list that the
// update run then carries into a product database; the summary, the exit statuses, and the files
// it must never harm.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include "form/Texts.h"
#include "office/XlsReader.h"
#include "support/TestSupport.h"
#include "support/Workbooks.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

// Thai headings, a text part number with leading zeros, a part number typed as a number, a date
// in a text column, and the sheet that matters second in the workbook.
QJsonDocument SupplierWorkbook() {
    // The expected rows show where each of these six columns lands: the fourth column goes into
    // Model, the fifth into Price and the sixth into Sale.
    const QJsonArray heading = {QStringLiteral("ประเภท"), QStringLiteral("รหัสสินค้า"),
                                QStringLiteral("ชื่อสินค้า"), QStringLiteral("รุ่น"),
                                QStringLiteral("ราคา"),   QStringLiteral("ราคาขาย")};
    // The heading row is followed by four data rows. The last one has no price, which is why the
    // summary expects 4 read, 3 written and 1 rejected. The date cell comes out as the text
    // "2024-03-15" in Model. The numeric 90915 comes out as the text part number "90915". The
    // empty sale of that row is stored as 0.
    const QJsonArray rows = {
        heading,
        QJsonArray{"A", "00123", QStringLiteral("ผ้าเบรคหน้า"),
                   QJsonObject{{"date", "2024-03-15"}, {"format", "d/m/yyyy"}}, 1234.5, 1000},
        QJsonArray{"A", 90915, QStringLiteral("หัวเทียน"), "MIRA", 99, QJsonValue()},
        QJsonArray{"A", "10-03", QStringLiteral("ปั๊มน้ำ"), "ROCKY", 50, 45},
        QJsonArray{"A", "10-04", QStringLiteral("ไม่มีราคา"), "", QJsonValue(), QJsonValue()},
    };
    // The price sheet comes second, after a Notes sheet, so the tests that expect a list name it
    // with --sheet.
    return QJsonDocument(QJsonObject{
        {"sheets",
         QJsonArray{
             QJsonObject{{"name", "Notes"}, {"rows", QJsonArray{QJsonArray{"read me first"}}}},
             QJsonObject{{"name", QStringLiteral("ราคา 2567")}, {"rows", rows}}}}});
}

// Rows are stored ordered by part number, not in workbook order, since 10-03 sits between 00123
// and 90915. The second to fourth fields repeat the part number, and the fourth drops the dash, so
// "10-03" becomes "1003".
const QStringList kPreparedRows = {
    QStringLiteral("A|00123|00123|00123||||||ผ้าเบรคหน้า|2024-03-15||1234.5|1000"),
    QStringLiteral("A|10-03|10-03|1003||||||ปั๊มน้ำ|ROCKY||50|45"),
    QStringLiteral("A|90915|90915|90915||||||หัวเทียน|MIRA||99|0"),
};

// Each test gets a fresh Workspace, and out names a file inside it that no run has created yet.
class PrepareCommand : public ::testing::Test {
  protected:
    // Returns either a workbook path ending in the kind's extension or the reason no Python with
    // the needed module was found. Callers tell the two apart by the extension and skip on a
    // reason. "xls" needs xlwt and any other kind needs openpyxl.
    QString Workbook(const char* kind) {
        QString why;
        const QString python = PythonWith(kind == QLatin1String("xls") ? "xlwt" : "openpyxl", &why);
        if (python.isEmpty()) return why;
        const QString path = workspace.Path(QStringLiteral("supplier.") + kind);
        WriteWorkbook(python, kind, path, SupplierWorkbook());
        return path;
    }
    // Extra arguments go after --out, so a test can add --sheet or --rejects.
    Outcome Prepare(const QString& supplier, const QStringList& more = {}) {
        return RunVelthorn(QStringList{"--prepare", supplier, "--out", out} + more);
    }
    // Only *.part files in the workspace root are counted. Every test expects none after a run,
    // whether it succeeded or failed.
    QStringList Leftovers() const {
        return QDir(workspace.Path("")).entryList({"*.part"}, QDir::Files);
    }
    // A file that cannot be opened reads as empty, so a missing file compares equal to an empty
    // one.
    QByteArray Bytes(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Always writes list.csv, so a second call replaces the content of the first.
    QString Csv(const QByteArray& content) {
        const QString path = workspace.Path("list.csv");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    Workspace workspace;
    // This works only because workspace is declared above, which means it is constructed before
    // this initializer uses it.
    QString out = workspace.Path("PriceList_DAIHATSU.db");
};

TEST_F(PrepareCommand, AWorkbookIntoAListThatTheRunCarriesIntoTheShop) {
    const QString supplier = Workbook("xlsx");
    if (!supplier.endsWith(".xlsx")) GTEST_SKIP() << supplier.toStdString();
    // The sheet is named because the first sheet, Notes, holds no prices.
    const Outcome prepared = Prepare(supplier, {"--sheet", QStringLiteral("ราคา 2567")});
    ASSERT_EQ(prepared.exitCode, 0) << prepared.err.toStdString();
    // The counts are passed as strings, so the expected text is built exactly as the program
    // prints it.
    EXPECT_EQ(prepared.out, texts::PreparedInto(out) + "\n" + texts::PrepareRowsRead("4") + "\n" +
                                texts::PrepareRowsWritten("3", "1") + "\n" +
                                texts::PrepareRowsRejected("1") + "\n");
    // Without --rejects, the rejected row is only mentioned on stderr, together with how to list
    // it.
    EXPECT_TRUE(prepared.err.contains("1 rows were not taken; --rejects FILE.csv lists them"));
    EXPECT_EQ(Rows(out, "SELECT * FROM PriceList_1 ORDER BY rowid"), kPreparedRows);
    // PriceList_Count holds the chunk numbers, so the single row "1" means every row went into
    // PriceList_1.
    EXPECT_EQ(Rows(out, "SELECT Count FROM PriceList_Count"), QStringList({"1"}));

    {
        // The inner scope closes the writer before velthorn opens the database. The product holds
        // two of the three prepared parts, at old prices.
        demo::ProductWriter product(workspace.product(), "P.64 (Bar)");
        product.AddPart(Part(1, "A", "00123", "100", "90"));
        product.AddPart(Part(2, "A", "90915", "200", "180"));
        product.SetCounter("Pta5", 2);
    }
    const Outcome run = RunVelthorn({"--price-list", out, "--data", workspace.product()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
    EXPECT_TRUE(run.out.startsWith(texts::kFinished));
    // After the run, 00123 and 90915 carry the new prices, and 10-03, which the product lacked, is
    // present too.
    EXPECT_EQ(
        Rows(workspace.product(), "SELECT PartNO, TName, Price, Sale FROM Pta5 ORDER BY PartNO"),
        QStringList({QStringLiteral("00123|ผ้าเบรคหน้า|1234.5|1000"),
                     QStringLiteral("10-03|ปั๊มน้ำ|50|45"), QStringLiteral("90915|หัวเทียน|99|0")}));
}

TEST_F(PrepareCommand, AnOldExcelWorkbookGivesTheSameList) {
    // The test skips twice: once if this build cannot read .xls files, and once if no Python with
    // xlwt exists to write one.
    if (!office::ReadsXls()) GTEST_SKIP() << "this build reads no .xls files";
    const QString supplier = Workbook("xls");
    if (!supplier.endsWith(".xls")) GTEST_SKIP() << supplier.toStdString();
    const Outcome prepared = Prepare(supplier, {"--sheet", QStringLiteral("ราคา 2567")});
    ASSERT_EQ(prepared.exitCode, 0) << prepared.err.toStdString();
    EXPECT_EQ(Rows(out, "SELECT * FROM PriceList_1 ORDER BY rowid"), kPreparedRows);
}

TEST_F(PrepareCommand, PreparingTwiceGivesTheSameTablesAndReplacesTheEarlierList) {
    // The part numbers (i*37)%101 fall in 0..100, so each one recurs with other names and prices.
    // For example, i=0, 101 and 202 all give 0, with prices 1, 4 and 7.
    QByteArray csv = "PartNO,EName,Price\n";
    for (int i = 0; i < 300; ++i)
        csv += QStringLiteral("%1,NAME %2,%3\n").arg((i * 37) % 101).arg(i).arg(i % 7 + 1).toUtf8();
    const QString supplier = Csv(csv);
    ASSERT_EQ(Prepare(supplier).exitCode, 0);
    // Snapshots every table name followed by its rows, so that a second run can be compared whole.
    QStringList first;
    for (const QString& table :
         Rows(out, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
        first << table << Rows(out, "SELECT * FROM " + table + " ORDER BY rowid");
    // A row no preparation would write. If the second run kept any earlier content, this row would
    // survive and break the comparison below.
    Exec(out, "INSERT INTO PriceList_1 (PartNO) VALUES ('stale')");
    ASSERT_EQ(Prepare(supplier).exitCode, 0) << "an earlier price list is replaced";
    QStringList second;
    for (const QString& table :
         Rows(out, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
        second << table << Rows(out, "SELECT * FROM " + table + " ORDER BY rowid");
    EXPECT_EQ(second, first);
    // Exactly three tables, since 300 rows at the default chunk size fit in PriceList_1.
    EXPECT_EQ(Rows(out, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              QStringList({"PriceListAll", "PriceList_1", "PriceList_Count"}));
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(PrepareCommand, NeverReplacesAProductDatabaseOrAFileThatIsNoPriceList) {
    // A one-row list that prepares cleanly, so every failure below comes from the target alone.
    const QString supplier = Csv("PartNO,Price\n1,5\n");
    {
        demo::ProductWriter product(workspace.product(), "P.64 (Bar)");
        product.AddPart(Part(1, "A", "1", "100", "90"));
    }
    const QString notes = workspace.Path("notes.txt");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a database");
    }
    // This is a valid SQLite database, but its only table is unrelated.
    const QString other = workspace.Path("other.db");
    Exec(other, "CREATE TABLE Parts (x)");
    // An earlier price list that another program is writing.
    const QString busy = workspace.Path("busy.db");
    ASSERT_EQ(RunVelthorn({"--prepare", supplier, "--out", busy}).exitCode, 0);
    {
        // The prepared list becomes a target that must be refused only because a journal file sits
        // beside it.
        QFile journal(busy + "-journal");
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        journal.write("pages of an unfinished write");
    }
    const std::pair<QString, QString> cases[] = {
        {workspace.product(), "is a product database; a price list never replaces one"},
        {notes, "exists and is no price list"},
        {other, "is a database but no prepared price list"},
        {busy, "is in use by another program, or was left half-written"},
    };
    // Each target must be refused with exit status 1, keep its bytes unchanged, and leave no .part
    // file behind.
    for (const auto& [target, message] : cases) {
        SCOPED_TRACE(target.toStdString());
        const QByteArray before = Bytes(target);
        const Outcome result = RunVelthorn({"--prepare", supplier, "--out", target});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.contains(message)) << result.err.toStdString();
        EXPECT_EQ(Bytes(target), before);
        EXPECT_TRUE(Leftovers().isEmpty());
    }
}

TEST_F(PrepareCommand, ADamagedWorkbookIsRefusedAndLeavesNoFile) {
    const QString supplier = Workbook("xlsx");
    if (!supplier.endsWith(".xlsx")) GTEST_SKIP() << supplier.toStdString();
    const QByteArray whole = Bytes(supplier);
    {
        QFile file(supplier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Keeps the first two thirds of the workbook; for example, a 9000-byte file keeps 6000.
        // Since an .xlsx is a ZIP archive, the truncated file no longer opens as one.
        file.write(whole.left(whole.size() * 2 / 3));
    }
    const Outcome result = Prepare(supplier);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(supplier + " is not a readable ZIP file"))
        << result.err.toStdString();
    // The output is never created for an input that fails to open.
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(PrepareCommand, TheRejectedRowsFileAndTheSummary) {
    // Row "1,5" is taken. ",6" has no part number and "2,x" has no numeric price, giving 3 read, 1
    // written and 2 rejected.
    const QString supplier = Csv("PartNO,Price\n1,5\n,6\n2,x\n");
    const QString rejects = workspace.Path("rejects.csv");
    const Outcome result = Prepare(supplier, {"--rejects", rejects});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Paths as the system writes them (backslashes on Windows).
    EXPECT_EQ(result.out,
              texts::PreparedInto(QDir::toNativeSeparators(out)) + "\n" +
                  texts::PrepareRowsRead("3") + "\n" + texts::PrepareRowsWritten("1", "1") + "\n" +
                  texts::PrepareRowsRejected("2") + "\n" +
                  texts::PrepareRejectsListed(QDir::toNativeSeparators(rejects)) + "\n");
    // Once --rejects names a file, the hint about rejected rows no longer appears on stderr.
    EXPECT_EQ(result.err, "");
    const QByteArray content = Bytes(rejects);
    // The rejects file starts with the UTF-8 byte-order mark. Its three newlines end the heading
    // line and the two rejected rows.
    EXPECT_TRUE(content.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(content.count('\n'), 3);
}

TEST_F(PrepareCommand, HeadingsItDoesNotUseAreNamed) {
    // Column D has an empty heading and is not reported. The unused named headings, B and E, are
    // reported with their column letters.
    const QString supplier = Csv("PartNO,Thai Name,Price,,Remarks\n1,ชื่อ,5,,x\n");
    const Outcome result = Prepare(supplier);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("headings not used") &&
                result.err.contains("'Thai Name' (B), 'Remarks' (E)"))
        << result.err.toStdString();
    // A file whose headings are all taken says nothing of the kind.
    EXPECT_EQ(Prepare(Csv("PartNO,Price\n1,5\n"), {}).err, "");
}

// Each misuse must exit with status 64 and print its message on stderr.
TEST_F(PrepareCommand, BadUsageExitsSixtyFour) {
    const QString supplier = Csv("PartNO,Price\n1,5\n");
    const std::pair<QStringList, QString> cases[] = {
        {{"--prepare", supplier}, "--prepare needs --out"},
        {{"--prepare", supplier, "--out", supplier}, "an output never replaces an input"},
        {{"--prepare", supplier, "--out", out, "--rejects", out}, "name the same file"},
        {{"--prepare", supplier, "--out", workspace.Path("")}, "is a folder"},
        {{"--prepare", supplier, "--out", workspace.Path("none/list.db")}, "does not exist"},
        {{"--prepare", supplier, "--out", out, "--encoding", "latin-1"}, "--encoding latin-1"},
        {{"--prepare", supplier, "--out", out, "--data", workspace.product()},
         "--prepare takes only"},
        {{"--price-list", out, "--data", workspace.product(), "--sheet", "A"}, "go with --prepare"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Outcome result = RunVelthorn(arguments);
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_TRUE(result.err.contains(message)) << result.err.toStdString();
    }
    // None of the cases creates the output, not even those that pass out as --out.
    EXPECT_FALSE(QFile::exists(out));
}

}  // namespace
