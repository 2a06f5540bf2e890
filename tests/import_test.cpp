// Access files copied into SQLite through mdbtools, for machines without an Access driver: the
// public samples read back table by table, column by column.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <random>

#include "base/Error.h"
#include "importer/AccessImport.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

// Works on a copy of a sample inside the workspace, so the samples themselves are never changed.
// The copy is made readable and writable by its owner whatever the sample's own permissions.
class ImportTest : public ::testing::Test {
  protected:
    QString Fixture(const char* name) {
        const QString copy = workspace.Path(name);
        EXPECT_TRUE(QFile::copy(QString(VELTHORN_FIXTURES_DIR "/") + name, copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        return copy;
    }
    Workspace workspace;
};

// Table counts are rendered as name=rows and sorted, so the order the importer returns tables in
// does not matter. Column types keep the names Access declared, such as CURRENCY and YESNO, and
// values come back as numbers: a price of 18 renders as 18, 2.5 as 2.5, a yes/no as 1 or 0.
TEST_F(ImportTest, NorthwindTablesRowsTypesAndValues) {
    const QString out = workspace.Path("nwind.db");
    const QList<importer::ImportedTable> tables = importer::ImportAccess(Fixture("nwind.mdb"), out);
    QStringList counts;
    for (const importer::ImportedTable& table : tables)
        counts << table.name + "=" + QString::number(table.rows);
    counts.sort();
    EXPECT_EQ(counts,
              QStringList({"Categories=8", "Customers=91", "Employees=9", "Order Details=2155",
                           "Orders=830", "Products=77", "Shippers=3", "Suppliers=29"}));
    EXPECT_EQ(Rows(out, "SELECT name, type FROM pragma_table_info('Products')"),
              QStringList({"ProductID|INTEGER", "ProductName|TEXT", "SupplierID|INTEGER",
                           "CategoryID|INTEGER", "QuantityPerUnit|TEXT", "UnitPrice|CURRENCY",
                           "UnitsInStock|INTEGER", "UnitsOnOrder|INTEGER", "ReorderLevel|INTEGER",
                           "Discontinued|YESNO"}));
    EXPECT_EQ(Rows(out,
                   "SELECT ProductID, ProductName, QuantityPerUnit, UnitPrice, Discontinued "
                   "FROM Products WHERE ProductID IN (1, 9, 33) ORDER BY ProductID"),
              QStringList({"1|Chai|10 boxes x 20 bags|18|0",
                           "9|Mishi Kobe Niku|18 - 500 g pkgs.|97|1", "33|Geitost|500 g|2.5|0"}));
    EXPECT_EQ(Rows(out, "SELECT CompanyName FROM Customers WHERE CustomerID = 'ALFKI'"),
              QStringList({"Alfreds Futterkiste"}));
    EXPECT_EQ(Rows(out,
                   "SELECT UnitPrice, Quantity FROM \"Order Details\" WHERE OrderID = 10248 "
                   "ORDER BY ProductID"),
              QStringList({"14|12", "9.8|10", "34.8|5"}));
    // Dates come back as text in the form shown, the midnight time included.
    EXPECT_EQ(Value(out, "SELECT OrderDate FROM Orders WHERE OrderID = 10248").toString(),
              "1994-08-04 00:00:00");
    // A picture longer than 1000 bytes shows the binary column was copied rather than dropped.
    EXPECT_GT(Value(out, "SELECT length(Picture) FROM Categories WHERE CategoryID = 1").toInt(),
              1000);
}

// An .accdb file with one table. The Cost sum checks that every amount arrived, and the empty Tax
// Scale and Comments render as nothing between the separators.
TEST_F(ImportTest, AccessTwoThousandSevenFileWithAmountsAndEmptyTexts) {
    const QString out = workspace.Path("assets.db");
    const QList<importer::ImportedTable> tables =
        importer::ImportAccess(Fixture("ASampleDatabase.accdb"), out);
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables[0].name, "Asset Items");
    EXPECT_EQ(tables[0].rows, 65);
    EXPECT_EQ(Value(out, "SELECT sum(Cost) FROM \"Asset Items\"").toDouble(), 98164.5);
    EXPECT_EQ(Rows(out,
                   "SELECT Make, Cost, Warranty, \"Tax Scale\", Comments FROM \"Asset Items\" "
                   "WHERE \"Asset No\" = '30118'"),
              QStringList({"Davis Reece|3425.5|0||"}));
}

// An output that exists is refused before anything is written to it, so the existing database
// keeps its single table Keep. A SQLite file given as the source is refused too, and no output
// file is created.
TEST_F(ImportTest, RefusesToOverwriteAndToReadWhatIsNoAccessFile) {
    const QString existing = workspace.Path("exists.db");
    Exec(existing, "CREATE TABLE Keep (x)");
    EXPECT_THROW(importer::ImportAccess(Fixture("nwind.mdb"), existing), VelthornError);
    EXPECT_EQ(Rows(existing, "SELECT name FROM sqlite_master"), QStringList({"Keep"}));
    EXPECT_THROW(importer::ImportAccess(existing, workspace.Path("new.db")), VelthornError);
    EXPECT_FALSE(QFile::exists(workspace.Path("new.db")));
}

// The command line prints a line per table, such as Products: 77 rows, and exits 0. Run again on
// the same output, it exits 1 and says the file exists already.
TEST_F(ImportTest, FromTheCommandLine) {
    const QString mdb = Fixture("nwind.mdb");
    QProcess process;
    process.start(Program("velthorn"), {"--import-access", mdb, workspace.Path("n.db")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().contains("Products: 77 rows"));
    process.start(Program("velthorn"), {"--import-access", mdb, workspace.Path("n.db")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("exists already"));
}

// A damaged Access file, whatever the damage, never crashes the program or keeps it going round
// in circles: a clear error, exit 1, and no file left. A fixed seed keeps the mutations the same
// from run to run.
TEST_F(ImportTest, DamagedFilesEndInAClearErrorAndLeaveNothing) {
    // Both samples are read once; each round copies one of them and damages the copy.
    const QByteArray samples[] = {[] {
                                      QFile f(VELTHORN_FIXTURES_DIR "/nwind.mdb");
                                      f.open(QIODevice::ReadOnly);
                                      return f.readAll();
                                  }(),
                                  [] {
                                      QFile f(VELTHORN_FIXTURES_DIR "/ASampleDatabase.accdb");
                                      f.open(QIODevice::ReadOnly);
                                      return f.readAll();
                                  }()};
    // Paired with the samples by index: round i takes sample i % 2 and the page size at the same
    // index.
    const int pageSizes[] = {2048, 4096};
    std::mt19937 random(20261211);
    // Gives a number from 0 up to n - 1 as the remainder of the generator's output, so n must be
    // above 0.
    const auto below = [&random](qsizetype n) {
        return static_cast<qsizetype>(random() % static_cast<uint32_t>(n));
    };
    const QString damaged = workspace.Path("damaged.mdb");
    const QString out = workspace.Path("copy.db");
    int refused = 0, copied = 0;
    // i % 2 picks the sample and i % 5 the damage. Since 2 and 5 share no factor, each of the ten
    // pairs comes up 20 times in 200 rounds.
    for (int i = 0; i < 200; ++i) {
        QByteArray data = samples[i % 2];
        const qsizetype page = pageSizes[i % 2];
        const qsizetype pages = data.size() / page;
        switch (i % 5) {
            case 0:  // cut short
                data.truncate(below(data.size()));
                break;
            case 1:  // page headers
                for (int k = 0; k < 30; ++k)
                    data[below(pages) * page + below(32)] = static_cast<char>(random());
                break;
            case 2:  // the table catalogue
                for (int k = 0; k < 40; ++k)
                    data[2 * page + below(page)] = static_cast<char>(random());
                break;
            case 3:  // bytes anywhere
                for (int k = 0; k < 500; ++k)
                    data[below(data.size())] = static_cast<char>(random());
                break;
            default: {  // pages out of place
                for (int k = 0; k < 5; ++k) {
                    // Five swaps of two whole pages each; a swap with itself, when a equals b,
                    // leaves the data as it was.
                    const qsizetype a = below(pages) * page, b = below(pages) * page;
                    const QByteArray first = data.mid(a, page);
                    data.replace(a, page, data.mid(b, page));
                    data.replace(b, page, first);
                }
            }
        }
        QFile file(damaged);
        // Truncate so no bytes of a longer earlier round remain behind this round's data.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
        file.close();
        SCOPED_TRACE(i);
        const Outcome outcome = RunVelthorn({"--import-access", damaged, out});
        // A negative exit code is taken as a crash, and anything above 1 fails too.
        ASSERT_GE(outcome.exitCode, 0) << "the program crashed";
        ASSERT_LE(outcome.exitCode, 1);
        if (outcome.exitCode == 1) {
            ++refused;
            // A refusal is exactly one line starting with the shown prefix, and it leaves no
            // output.
            EXPECT_TRUE(outcome.err.startsWith("velthorn: cannot copy"))
                << outcome.err.toStdString();
            EXPECT_EQ(outcome.err.count('\n'), 1) << outcome.err.toStdString();
            EXPECT_FALSE(QFile::exists(out));
        } else {
            ++copied;
            // A damaged file that still copies must give a sound SQLite file. It is removed so the
            // next round's output does not already exist, which the importer would refuse.
            EXPECT_EQ(Value(out, "PRAGMA integrity_check").toString(), "ok");
            QFile::remove(out);
        }
        EXPECT_FALSE(QFile::exists(importer::WorkingName(out)));
        // Nor anything SQLite kept beside the copy while it was written.
        EXPECT_EQ(workspace.Files(), QStringList({"damaged.mdb"}));
    }
    // Both kinds of outcome occur: the damage reached the reader.
    EXPECT_GT(refused, 20);
    EXPECT_GT(copied, 20);
}

}  // namespace
