// Whole supplier's text files into price lists: the same tables as the demo writer makes of the
// same rows, the same list from every encoding and separator, rejected rows listed, no nulls,
// and nothing left behind by a file that cannot be read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "base/Error.h"
#include "form/Texts.h"
#include "office/CsvField.h"
#include "prepare/Prepare.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::prepare;
using namespace velthorn::test;

namespace {

// All fourteen list columns in table order, which NoNullsAnywhere uses to check each column.
const QStringList kListColumns = {"Kind",  "PartNO", "PartNew", "FPartNew", "lKind",
                                  "lAtNO", "AKind",  "AltNO",   "EName",    "TName",
                                  "Model", "Import", "Price",   "Sale"};

class PrepareFiles : public ::testing::Test {
  protected:
    // Writing the same name again replaces the earlier content, which the loops below rely on.
    QString Write(const QString& name, const QByteArray& content) {
        const QString path = workspace.Path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    // Calls Prepare in-process, so its errors arrive as exceptions rather than exit statuses. The
    // supplier and output fields are always overwritten, while the other options pass through.
    PrepareCounts Run(const QString& supplier, PrepareOptions options = {}) {
        options.supplierFile = supplier;
        options.out = out;
        return Prepare(options);
    }
    // Every chunk's rows in table order, each led by its chunk number, amounts with their
    // storage type.
    QStringList Chunks(const QString& path) const {
        QStringList rows;
        // Chunk numbers come from PriceList_Count, and each one names a PriceList_N table to read.
        for (const QString& n : Rows(path, "SELECT Count FROM PriceList_Count ORDER BY Count")) {
            for (const QString& row :
                 Rows(path, "SELECT *, typeof(Price), typeof(Sale) FROM PriceList_" + n +
                                " ORDER BY rowid")) {
                rows << n + ": " + row;
            }
        }
        return rows;
    }
    QStringList Leftovers() const {
        // SQLite journal and WAL files count as leftovers here, as do .part files.
        return QDir(workspace.Path("")).entryList({"*.part", "*-journal", "*-wal"}, QDir::Files);
    }
    Workspace workspace;
    QString out = workspace.Path("PriceList_DAIHATSU.db");
};

TEST_F(PrepareFiles, TheSameTablesAsTheDemoWriterMakesOfTheSameRows) {
    // Ties in PartNO (same prices, other names) show that the order of the file is kept among
    // them; 150 rows in chunks of 7 fill 19 chunks and leave 17 rows to the twentieth.
    std::vector<demo::ListRecord> records;
    for (int i = 0; i < 150; ++i) {
        // Rows i and i+97 share a part number and a price but carry other names. For example, i=3
        // and i=100 both get "89979-0A" at 103.25.
        demo::ListRecord row =
            ListRow(i % 3 == 0 ? "" : "A",
                    QStringLiteral("%1-%2").arg(90000 - (i % 97) * 7).arg(i % 97 < 10 ? "0A" : "1"),
                    QString::number(100 + i % 97) + ".25", "90");
        row.eName = QStringLiteral("NAME %1").arg(i);
        // Commas and quotes in names and models make the CSV quoting matter.
        row.tName = QStringLiteral("ผ้าเบรค, หน้า \"%1\"").arg(i);
        row.model = i % 5 == 0 ? "MIRA, HIJET" : "";
        // Every eleventh row also fills the link and alternate fields.
        if (i % 11 == 0) {
            row.lKind = "A";
            row.lAtNO = QStringLiteral("R-%1").arg(i);
            row.aKind = "B";
            row.altNO = QStringLiteral("ALT %1").arg(i);
        }
        records.push_back(row);
    }
    const QString reference = workspace.Path("reference.db");
    // The reference list is written with chunks of 7 rows.
    demo::WritePriceList(reference, records, 7);
    // The supplier file has no PartNew or FPartNew column, so the prepare step must derive both.
    QByteArray csv = office::CsvLine({"Kind", "PartNO", "lKind", "lAtNO", "AKind", "AltNO", "EName",
                                      "TName", "Model", "Import", "Price", "Sale"});
    for (const demo::ListRecord& row : records) {
        csv += office::CsvLine({row.kind, row.partNO, row.lKind, row.lAtNO, row.aKind, row.altNO,
                                row.eName, row.tName, row.model, row.import, row.price.toString(),
                                row.sale.toString()});
    }
    PrepareOptions options;
    // Uses the same chunk size as the reference, so the chunk tables can be compared one by one.
    options.chunkRows = 7;
    const PrepareCounts counts = Run(Write("list.csv", csv), options);
    EXPECT_EQ(counts.read, 150);
    EXPECT_EQ(counts.written, 150);
    EXPECT_EQ(counts.rejected, 0);
    EXPECT_EQ(counts.chunks, 20);
    const QString schema = "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name";
    // Both lists must share every table and index with identical SQL.
    EXPECT_EQ(Rows(out, schema), Rows(reference, schema));
    const QStringList chunks = Chunks(out);
    EXPECT_EQ(chunks, Chunks(reference));
    EXPECT_EQ(chunks.filter(QRegularExpression("^20: ")).size(), 17);
    // PriceListAll exists but stays empty.
    EXPECT_EQ(Value(out, "SELECT count(*) FROM PriceListAll").toInt(), 0);
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
}

TEST_F(PrepareFiles, EveryEncodingAndSeparatorGivesTheSameList) {
    const QString heading = QStringLiteral("รหัสสินค้า,ชื่อสินค้า,ราคา,ราคาขาย\n");
    // The quoted "1,234.50" keeps its thousands comma inside one field, and the empty sale of the
    // second row must become 0.
    const QString body = QStringLiteral(
        "00123,ผ้าเบรคหน้า,\"1,234.50\",1000\n"
        "90915,หัวเทียน,99,\n");
    const QString text = heading + body;
    QString tabbed = text;
    // After commas become tabs, the quoted amount is unquoted with its comma restored, since the
    // comma no longer separates fields.
    tabbed.replace(u',', u'\t')
        .replace(QStringLiteral("\"1\t234.50\""), QStringLiteral("1,234.50"));
    QString semicolons = text;
    // The semicolon version writes the amount with a decimal comma, as "1.234,50".
    semicolons.replace(u',', u';')
        .replace(QStringLiteral("\"1;234.50\""), QStringLiteral("1.234,50"));
    // This is UTF-16LE written by hand: the mark FF FE, then each code unit low byte first. For
    // example, code unit 0x0E23 becomes the bytes 0x23 0x0E.
    QByteArray utf16 = "\xFF\xFE";
    for (QChar c : tabbed)
        utf16 += QByteArray(1, static_cast<char>(c.unicode() & 0xFF))
                     .append(static_cast<char>(c.unicode() >> 8));
    // Raw bytes with CRLF line ends, and the amount quoted as in the comma text.
    const QByteArray cp874 =
        "\xC3\xCB\xD1\xCA\xCA\xD4\xB9\xA4\xE9\xD2,\xAA\xD7\xE8\xCD\xCA\xD4\xB9\xA4\xE9\xD2,"
        "\xC3\xD2\xA4\xD2,\xC3\xD2\xA4\xD2\xA2\xD2\xC2\r\n"
        "00123,\xBC\xE9\xD2\xE0\xBA\xC3\xA4\xCB\xB9\xE9\xD2,\"1,234.50\",1000\r\n"
        "90915,\xCB\xD1\xC7\xE0\xB7\xD5\xC2\xB9,99,\r\n";
    // The profile skips the title line by taking headings from row 2, reads decimal commas, and
    // maps the heading names to list columns. "Name, Thai" is quoted because it contains a comma.
    const QString profile = Write("decimal-comma.ini",
                                  "[source]\nheading_row=2\ndecimal=,\n"
                                  "[columns]\nPartNO=Code No\nTName=\"Name, Thai\"\nPrice=Unit "
                                  "Price\nSale=Our Price\n");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString profile;
    };
    const Case cases[] = {
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + text.toUtf8(), {}},
        {"UTF-8 without one", text.toUtf8(), {}},
        {"UTF-16LE, tab-separated", utf16, {}},
        {"CP874 with CRLF", cp874, {}},
        {"semicolons, a decimal comma, odd headings under a title line",
         QStringLiteral("Price list May 2024;;;\nCode No;Name, Thai;Unit Price;Our Price\n")
                 .toUtf8() +
             semicolons.mid(heading.size()).toUtf8(),
         profile},
    };
    // The first case's chunks are checked against the literal rows, and every later case must
    // match them.
    QStringList first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareOptions options;
        options.profile = c.profile;
        const PrepareCounts counts = Run(Write("list.txt", c.bytes), options);
        EXPECT_EQ(counts.written, 2);
        const QStringList chunks = Chunks(out);
        if (first.isEmpty()) {
            first = chunks;
            // Kind stays empty. 1234.5 is stored as real, and the empty sale is stored as integer
            // 0.
            EXPECT_EQ(first,
                      QStringList({QStringLiteral("1: |00123|00123|00123||||||ผ้าเบรคหน้า|||1234.5|"
                                                  "1000|real|integer"),
                                   QStringLiteral("1: |90915|90915|90915||||||หัวเทียน|||99|0|"
                                                  "integer|integer")}));
        }
        EXPECT_EQ(chunks, first);
    }
}

TEST_F(PrepareFiles, RejectedRowsAreListedAndTheRestWritten) {
    const QString supplier = Write("list.csv", QStringLiteral("Kind,รหัสสินค้า,AltNO,Price,Sale\n"
                                                              "A,10-01,,100,90\n"
                                                              ",,,5,\n"
                                                              "A,10 01,,100,90\n"
                                                              "A,10/01,,110,90\n"
                                                              "A,10-02,X\tY,5,\n"
                                                              "A,10-03,,,\n"
                                                              "A,10-04,,=1+1,\n"
                                                              "\n"
                                                              "A,10-05,,-3,\n"
                                                              "A,10-06,,3,abc\n")
                                                   .toUtf8());
    PrepareOptions options;
    options.rejects = workspace.Path("rejects.csv");
    const PrepareCounts counts = Run(supplier, options);
    // Eleven lines minus the heading and the blank line give 9 rows. Of these, rows 3, 5, 6, 7, 8,
    // 10 and 11 are rejected.
    EXPECT_EQ(counts.read, 9) << "the blank line is no row";
    EXPECT_EQ(counts.written, 2);
    EXPECT_EQ(counts.rejected, 7);
    EXPECT_EQ(Rows(out, "SELECT PartNO, Price, Sale FROM PriceList_1 ORDER BY rowid"),
              QStringList({"10 01|100|90", "10-01|100|90"}));
    QFile file(options.rejects);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.startsWith("\xEF\xBB\xBF"));
    const QString no = QStringLiteral("รหัสสินค้า (PartNO)");
    // Values starting with '=' or '-' are written with a leading apostrophe. The final empty
    // string follows the last newline.
    EXPECT_EQ(QString::fromUtf8(content.mid(3)).split(u'\n'),
              QStringList({texts::kRejectHeadings[0] + "," + texts::kRejectHeadings[1] + "," +
                               texts::kRejectHeadings[2] + "," + texts::kRejectHeadings[3],
                           "3," + no + ",," + texts::kRejectNoPartNO,
                           "5,Price,110,\"" + texts::RejectOtherPrice("2", "100", "90") + "\"",
                           "6,AltNO,X\tY," + texts::RejectHiddenCharacter("U+0009", "2"),
                           "7,Price,," + texts::kRejectNoPrice,
                           "8,Price,'=1+1," + texts::kRejectNotANumber,
                           "10,Price,'-3," + texts::kRejectNegative,
                           "11,Sale,abc," + texts::kRejectNotANumber, ""}));
}

TEST_F(PrepareFiles, NoNullsAnywhere) {
    // Only PartNO and Price are given, so all other columns must be filled anyway.
    Run(Write("list.csv", "PartNO,Price\n1,5\n2,6\n"));
    QStringList nulls;
    for (const QString& column : kListColumns)
        nulls << column + " IS NULL";
    EXPECT_EQ(Value(out, "SELECT count(*) FROM PriceList_1 WHERE " + nulls.join(" OR ")).toInt(),
              0);
    // Missing text columns hold empty text, and the missing Sale holds 0.
    EXPECT_EQ(Rows(out, "SELECT * FROM PriceList_1 ORDER BY rowid"),
              QStringList({"|1|1|1|||||||||5|0", "|2|2|2|||||||||6|0"}));
    // typeof confirms that the blanks are empty strings, not NULLs.
    EXPECT_EQ(Value(out, "SELECT typeof(EName) FROM PriceList_1 LIMIT 1").toString(), "text");
}

TEST_F(PrepareFiles, AFileThatCannotBeTakenLeavesNothingBehind) {
    const std::pair<QByteArray, QString> cases[] = {
        {"Code,Cost\n1,5\n", "has no PartNO column; its headings: 'Code', 'Cost'"},
        {"", "has no row 1 to take the headings from"},
        {"PartNO,Price\n\"never closed,5\n", "is never closed"},
        {"PartNO,Price\n1,5\n\xDB,5\n", "byte 0xDB on line 3"},
    };
    for (const auto& [bytes, message] : cases) {
        SCOPED_TRACE(message.toStdString());
        // bytes is copied into the lambda because a structured binding cannot be captured before
        // C++20. A run that throws nothing yields an empty message, which fails the check below.
        const QString error = [&, bytes = bytes] {
            try {
                Run(Write("list.csv", bytes));
            } catch (const VelthornError& e) {
                return e.message();
            }
            return QString();
        }();
        EXPECT_TRUE(error.contains(message)) << error.toStdString();
        // Neither the output nor any journal may remain after a failed read.
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
    }
}

}  // namespace
