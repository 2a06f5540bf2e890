// The button with a supplier's own file in the price-list box: the file is prepared into the price
// list beside it, the screen shown its first rows and columns first, and the run goes on with the
// list; cancelled, or given a file that yields no list, the run stops with nothing written and the
// button free. A prepared list runs as it always has.
#include <gtest/gtest.h>

#include <QDir>

#include "form/Texts.h"
#include "prepare/PrepareBeside.h"
#include "prepare/Profile.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

// The supplier's two parts as every fixture below writes them, and as the shop has them after.
const QByteArray kUtf8Rows = QStringLiteral(
                                 "00123,ผ้าเบรคหน้า,\"1,234.50\",1000\n"
                                 "90915,หัวเทียน,99,\n")
                                 .toUtf8();
// Merged rows read back as PartNO|TName|Price|Sale. For example, "1,234.50" becomes 1234.5, and
// the empty sale of 90915 becomes 0.
const QStringList kMerged = {QStringLiteral("00123|ผ้าเบรคหน้า|1234.5|1000"),
                             QStringLiteral("90915|หัวเทียน|99|0")};

// A shop with the two parts at other prices, and the form on a recording view with a supplier's
// file in the price-list box.
struct Shop {
    // Hands the form the preparer before any click, so that a supplier's file in the box is routed
    // through it. The two existing parts are priced 100/90 and 200/180, and the Pta5 counter is
    // set to 2, matching the two IDs in use.
    Shop() {
        fixture.form.SetSupplierFiles(&supplierFiles);
        demo::ProductWriter product(workspace.product(), "P.64 (Bar)");
        product.AddPart(Part(1, "", "00123", "100", "90"));
        product.AddPart(Part(2, "", "90915", "200", "180"));
        product.SetCounter("Pta5", 2);
    }
    // Writes bytes under the workspace and returns the path without touching the form. It is used
    // for profiles and for files placed where the list goes.
    QString Write(const QString& name, const QByteArray& bytes) const {
        const QString path = workspace.Path(name);
        WriteContent(path, bytes);
        return path;
    }
    // Also puts the path in the price-list box, which is what the click reads.
    QString Supplier(const QString& name, const QByteArray& bytes) {
        const QString path = Write(name, bytes);
        fixture.view.SetText(Control::txtPriceList, path);
        return path;
    }
    QStringList Files() const { return workspace.Files(); }
    // Ordered by PartNO, so the first two rows are the fixture parts whenever the other part
    // numbers sort after them.
    QStringList Parts() const {
        return Rows(workspace.product(),
                    "SELECT PartNO, TName, Price, Sale FROM Pta5 ORDER BY "
                    "PartNO");
    }
    void Click() { fixture.form.cmdUpDate_Click(); }
    // After any stop, the pointer must be back to the arrow and the button enabled, or the next
    // run cannot start.
    void ExpectButtonFree() {
        EXPECT_EQ(fixture.view.MousePointer(), vbArrow);
        EXPECT_TRUE(fixture.view.Enabled(Control::cmdUpDate));
    }

    // Declaration order matters: the fixture is built from the workspace, so the workspace must be
    // constructed first. The preparer is complete before the constructor body passes its address
    // to the form.
    Workspace workspace;
    FormFixture fixture{workspace};
    prepare::PrepareBeside supplierFiles;
};

// The file holds 25 rows: the two fixture parts, one row without a part number, and 22 new parts.
// One row is rejected, so 24 are written. That gives 2 merged plus 22 added parts, 24 rows in
// Pta5.
TEST(SupplierRun, TheListIsPreparedBesideTheFileAndTheRunGoesOn) {
    Shop shop;
    QByteArray csv = QStringLiteral("รหัสสินค้า,ชื่อสินค้า,ราคา,ราคาขาย\n").toUtf8() + kUtf8Rows;
    csv += QStringLiteral(",ไม่มีเบอร์,5,\n").toUtf8();
    // Pads to two digits, so the names run from N-01 to N-22.
    for (int i = 1; i <= 22; ++i)
        csv += QStringLiteral("N-%1,ใหม่ %1,10,\n").arg(i, 2, 10, QChar(u'0')).toUtf8();
    const QString supplier = shop.Supplier("supplier.csv", csv);
    shop.Click();

    ASSERT_EQ(shop.fixture.view.previews.size(), 1u);
    const SupplierPreview& shown = shop.fixture.view.previews.front();
    EXPECT_EQ(shown.headings, QStringList({QStringLiteral("รหัสสินค้า"), QStringLiteral("ชื่อสินค้า"),
                                           QStringLiteral("ราคา"), QStringLiteral("ราคาขาย")}));
    EXPECT_EQ(shown.found, QStringList({"PartNO", "TName", "Price", "Sale"}));
    EXPECT_EQ(shown.chosen, shown.found);
    // The preview is capped at kPreviewRows rows. Row 19 is N-17 because rows 0 and 1 are the
    // fixture parts, row 2 is the rejected row, and N-01 is row 3.
    ASSERT_EQ(shown.rows.size(), prepare::kPreviewRows);
    // The preview shows the raw cell text, before "1,234.50" is read as a number.
    EXPECT_EQ(shown.rows[0],
              QStringList({"00123", QStringLiteral("ผ้าเบรคหน้า"), "1,234.50", "1000"}));
    EXPECT_EQ(shown.rows[19][0], "N-17");
    EXPECT_FALSE(shown.profileFound);
    // Compared as QFileInfo, so a different spelling of the same path still matches.
    EXPECT_EQ(QFileInfo(shown.list), QFileInfo(shop.workspace.priceList()));

    ASSERT_EQ(shop.fixture.view.messages.size(), 1u);
    const Message& end = shop.fixture.view.messages.front();
    EXPECT_EQ(end.text, texts::kFinished) << end.detail.toStdString();
    const QString rejects = shop.workspace.Path("supplier.rejects.csv");
    // Each report line must be followed by a newline, so each stands as its own line in the
    // detail.
    for (const QString& line : {texts::PrepareRowsRead("25"), texts::PrepareRowsWritten("24", "1"),
                                texts::PrepareRowsRejected("1"),
                                texts::PrepareRejectsListed(QDir::toNativeSeparators(rejects))}) {
        EXPECT_TRUE(end.detail.contains(line + u'\n')) << line.toStdString();
    }
    EXPECT_TRUE(shop.fixture.view.progress.contains(texts::PreparingSupplierFile("25")));
    EXPECT_EQ(shop.Parts().mid(0, 2), kMerged);
    EXPECT_EQ(Value(shop.workspace.product(), "SELECT count(*) FROM Pta5").toInt(), 24);
    EXPECT_EQ(Value(shop.workspace.priceList(), "SELECT count(*) FROM PriceList_1").toInt(), 24);
    // The columns found are kept as the supplier's profile, every list column named.
    const prepare::Profile profile =
        prepare::ReadProfile(shop.workspace.Path("supplier.profile.ini"));
    EXPECT_EQ(profile.headings.at(prepare::ListColumn::PartNO), QStringLiteral("รหัสสินค้า"));
    EXPECT_EQ(profile.headings.at(prepare::ListColumn::Price), QStringLiteral("ราคา"));
    // List columns that were not found are still written, with an empty heading, so the profile
    // names all of them.
    EXPECT_EQ(profile.headings.at(prepare::ListColumn::Kind), "");
    EXPECT_EQ(profile.headings.size(), prepare::kListColumns.size());
    EXPECT_EQ(ContentOf(rejects).count('\n'), 2);
    // No temporary ".part" files may remain after the run.
    EXPECT_TRUE(shop.Files().filter(".part").isEmpty()) << shop.Files().join(' ').toStdString();
    EXPECT_EQ(shop.fixture.view.Text(Control::txtPriceList), supplier) << "the box keeps the file";
}

TEST(SupplierRun, CancelStopsBeforeAnythingIsWritten) {
    Shop shop;
    shop.Supplier("supplier.csv", "PartNO,TName,Price,Sale\n" + kUtf8Rows);
    const QStringList files = shop.Files();
    const QStringList parts = shop.Parts();
    // A column answer that returns false is the operator cancelling at the preview. The run must
    // then end Cancelled with no message at all.
    shop.fixture.view.answerColumns = [](SupplierPreview&) { return false; };
    shop.Click();
    EXPECT_EQ(shop.fixture.form.lastRunEnd(), RunEnd::Cancelled);
    EXPECT_TRUE(shop.fixture.view.messages.empty());
    shop.ExpectButtonFree();
    // Comparing the full file list shows that cancelling leaves nothing behind.
    EXPECT_EQ(shop.Files(), files) << "no list, profile, rejected rows or backup";
    EXPECT_EQ(shop.Parts(), parts);

    // The button takes the next run.
    shop.fixture.view.answerColumns = nullptr;
    // Clearing the answer restores the default acceptance, so the same file now finishes and
    // merges.
    shop.Click();
    EXPECT_EQ(shop.fixture.form.lastRunEnd(), RunEnd::Finished);
    EXPECT_EQ(shop.Parts(), kMerged);
}

TEST(SupplierRun, ThaiWindowsTextAndADecimalCommaProfileAreMerged) {
    // Given no profile, the encoding and the CRLF line ends must be worked out from the bytes
    // alone. The rows must still merge to kMerged.
    const QByteArray cp874 =
        "\xC3\xCB\xD1\xCA\xCA\xD4\xB9\xA4\xE9\xD2,\xAA\xD7\xE8\xCD\xCA\xD4\xB9\xA4\xE9\xD2,"
        "\xC3\xD2\xA4\xD2,\xC3\xD2\xA4\xD2\xA2\xD2\xC2\r\n"
        "00123,\xBC\xE9\xD2\xE0\xBA\xC3\xA4\xCB\xB9\xE9\xD2,\"1,234.50\",1000\r\n"
        "90915,\xCB\xD1\xC7\xE0\xB7\xD5\xC2\xB9,99,\r\n";
    // A title line above the headings, semicolons between fields, a comma inside a heading and a
    // decimal comma in the prices: this file is only readable through the profile beside it.
    const QByteArray decimalComma =
        QStringLiteral(
            "Price list May 2024;;;\nCode No;Name, Thai;Unit Price;Our Price\n"
            "00123;ผ้าเบรคหน้า;1.234,50;1000\n90915;หัวเทียน;99;\n")
            .toUtf8();
    // heading_row=2 skips the title line, and decimal=, reads 1.234,50 as 1234.5. The heading that
    // holds a comma is quoted.
    const QByteArray profile =
        "[source]\nheading_row=2\ndecimal=,\n"
        "[columns]\nPartNO=Code No\nTName=\"Name, Thai\"\nPrice=Unit Price\nSale=Our Price\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray profile;
        QStringList found;
    };
    const Case cases[] = {
        {"CP874 with CRLF", cp874, {}, {"PartNO", "TName", "Price", "Sale"}},
        {"semicolons and a decimal comma under a title line, by the profile beside the file",
         decimalComma,
         profile,
         {"PartNO", "TName", "Price", "Sale"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        shop.Supplier("list.txt", c.bytes);
        // Written before the click so that preparation finds it beside list.txt as
        // list.profile.ini.
        if (!c.profile.isEmpty()) shop.Write("list.profile.ini", c.profile);
        shop.Click();
        ASSERT_EQ(shop.fixture.view.messages.size(), 1u);
        EXPECT_EQ(shop.fixture.view.messages[0].text, texts::kFinished)
            << shop.fixture.view.messages[0].detail.toStdString();
        ASSERT_EQ(shop.fixture.view.previews.size(), 1u);
        EXPECT_EQ(shop.fixture.view.previews[0].found, c.found);
        EXPECT_EQ(shop.fixture.view.previews[0].profileFound, !c.profile.isEmpty());
        EXPECT_EQ(shop.Parts(), kMerged);
        // A profile the operator did not change stays as the supplier's office wrote it.
        if (!c.profile.isEmpty()) {
            // The profile is compared byte for byte, so an unchanged profile is never rewritten.
            EXPECT_EQ(ContentOf(shop.workspace.Path("list.profile.ini")), c.profile);
        }
    }
}

TEST(SupplierRun, AFileThatGivesNoListStopsWithTheReasonAndTheButtonFree) {
    // The stop detail is the reason followed by the read and rejected counts and the rejects path,
    // one per line.
    const auto noRows = [](const Shop& shop) {
        return texts::kSupplierNoRowsTaken + u'\n' + texts::PrepareRowsRead("2") + u'\n' +
               texts::PrepareRowsRejected("2") + u'\n' +
               texts::PrepareRejectsListed(
                   QDir::toNativeSeparators(shop.workspace.Path("list.rejects.csv")));
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray existingList;  // what lies at PriceList_DAIHATSU.db beforehand
        std::function<QString(const Shop&)> detail;
        bool asked;           // whether the columns were shown
        QStringList written;  // files the stop leaves besides the supplier's and the shop's
    };
    const Case cases[] = {
        {"every row rejected", "PartNO,Price\n,5\nA,abc\n", {}, noRows, true, {"list.rejects.csv"}},
        {"no part-number column",
         "Code,Price\n1,5\n",
         {},
         [](const Shop&) {
             // The reason names the heading row by its number and lists its headings.
             return QStringLiteral(
                 "the heading row (row 1) has no PartNO column; its headings: 'Code', 'Price'");
         },
         true,
         {}},
        {"a file in the list's place that is no price list",
         "PartNO,Price\n1,5\n",
         "notes, not a database",
         [](const Shop& shop) {
             // An unrelated file already at the list's path stops the run before the columns are
             // shown, and is left as it was.
             return shop.workspace.priceList() + QStringLiteral(" exists and is no price list");
         },
         false,
         {"PriceList_DAIHATSU.db"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        shop.Supplier("list.csv", c.bytes);
        // Placed after the box is set and before the click, so the list's path is already taken
        // when preparation starts.
        if (!c.existingList.isEmpty()) shop.Write("PriceList_DAIHATSU.db", c.existingList);
        const QStringList parts = shop.Parts();
        shop.Click();
        EXPECT_EQ(shop.fixture.form.lastRunEnd(), RunEnd::NotPrepared);
        ASSERT_EQ(shop.fixture.view.messages.size(), 1u);
        const Message& stop = shop.fixture.view.messages[0];
        EXPECT_EQ(stop.text, texts::kSupplierFileNotPrepared);
        EXPECT_EQ(stop.icon, vbExclamation);
        // Checked with contains, so the detail may carry more than the reason.
        EXPECT_TRUE(stop.detail.contains(c.detail(shop))) << stop.detail.toStdString();
        EXPECT_EQ(shop.fixture.view.previews.size(), c.asked ? 1u : 0u);
        shop.ExpectButtonFree();
        EXPECT_EQ(shop.Parts(), parts);
        // Sorted because the file list is compared in full: only the shop's database, the
        // supplier's file and what the case leaves may remain.
        QStringList expected = QStringList{"Sarnovik.db", "list.csv"} + c.written;
        expected.sort();
        EXPECT_EQ(shop.Files(), expected);
        if (!c.existingList.isEmpty()) {
            EXPECT_EQ(ContentOf(shop.workspace.priceList()), c.existingList);
        }
    }
}

// A list that is already prepared goes straight to the run. There is no preview, no prepared
// summary, no read count and no profile file.
TEST(SupplierRun, APreparedListRunsAsItAlwaysHas) {
    Shop shop;
    demo::WritePriceListChunks(shop.workspace.priceList(),
                               {{1, {ListRow("", "00123", "150", "0")}}});
    shop.fixture.view.SetText(Control::txtPriceList, shop.workspace.priceList());
    shop.Click();
    EXPECT_EQ(shop.fixture.form.lastRunEnd(), RunEnd::Finished);
    EXPECT_TRUE(shop.fixture.view.previews.empty());
    EXPECT_FALSE(shop.fixture.form.summary().prepared.has_value());
    ASSERT_EQ(shop.fixture.view.messages.size(), 1u);
    EXPECT_FALSE(shop.fixture.view.messages[0].detail.contains(texts::PrepareRowsRead("1")));
    EXPECT_EQ(shop.Parts()[0], QStringLiteral("00123|ชื่อใหม่|150|0"));
    EXPECT_TRUE(shop.Files().filter(".ini").isEmpty());
}

// Whether a file is a supplier's is decided by its content before its name. Text counts as
// supplier text even under a workbook's name, but not under a database's name, while a database's
// own content is never a supplier file.
TEST(SupplierRun, ASuppliersFileIsToldFromItsContentFirst) {
    Shop shop;
    demo::WritePriceListChunks(shop.workspace.priceList(), {{1, {ListRow("", "1")}}});
    const QByteArray sqlite = ContentOf(shop.workspace.priceList());
    // These are fixed leading bytes padded out to over 100 bytes; only the start of each file is
    // expected to decide the case.
    const QByteArray access = QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(100, 'x');
    const QByteArray zip = QByteArray("PK\3\4") + QByteArray(100, '\0');
    const QByteArray ole2 = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(100, 0);
    const std::tuple<const char*, QByteArray, bool> cases[] = {
        {"list.csv", "PartNO,Price\n1,5\n", true},
        {"LIST.TXT", "PartNO\tPrice\n1\t5\n", true},
        {"list.xlsx", "PartNO,Price\n1,5\n", true},  // text saved under a workbook's name
        {"list.dat", zip, true},                     // a workbook under any name
        {"list.mdb", ole2, true},
        {"list.db", "PartNO,Price\n1,5\n", false},  // text under a database's name: as before
        {"list.csv", sqlite, false},                // a database under any name
        {"list.xls", access, false},
    };
    // Each name is written into the same workspace, so a later case overwrites an earlier file of
    // the same name.
    for (const auto& [name, bytes, supplier] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(shop.supplierFiles.IsSupplierFile(shop.Write(name, bytes)), supplier);
    }
    // A path with no file behind it is not a supplier file, whatever its extension.
    EXPECT_FALSE(shop.supplierFiles.IsSupplierFile(shop.workspace.Path("none.csv")));
}

}  // namespace
