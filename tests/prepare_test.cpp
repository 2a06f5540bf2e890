// A supplier's rows into a prepared price list, piece by piece: chunks, amounts, headings,
// profiles, values and rejected rows; then whole files of every kind of text, compared with the
// list the demo writer makes of the same rows.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "base/Error.h"
#include "base/WorkingFiles.h"
#include "form/Texts.h"
#include "prepare/Amounts.h"
#include "prepare/Chunks.h"
#include "prepare/ColumnAliases.h"
#include "prepare/ColumnMap.h"
#include "prepare/FirstPrices.h"
#include "prepare/Prepare.h"
#include "prepare/PriceListWriter.h"
#include "prepare/Profile.h"
#include "prepare/SupplierRows.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::prepare;
using namespace velthorn::test;

namespace {

// Runs the call and returns the message of the VelthornError it throws, or an empty QString when
// it returns normally; an exception of any other type passes through and fails the test.
template <class F>
QString ErrorOf(F call) {
    try {
        call();
    } catch (const VelthornError& error) {
        return error.message();
    }
    return QString();
}

// Every cell is given the Text kind and keeps the order of texts, so cell i holds texts[i]; the
// tests build both heading rows and data rows with it.
office::SheetRow Row(qint64 number, const QStringList& texts) {
    office::SheetRow row;
    row.number = number;
    for (const QString& text : texts)
        row.cells.push_back({text, office::CellKind::Text});
    return row;
}

// QFile closes when it leaves scope at the end of this function, so the bytes are on disk before
// the caller hands the path to a reader.
void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Splits a row count into chunk ranges numbered from 1, each holding its 0-based first row and its
// row count; the number of chunks stops at twenty and the last one takes whatever remains.
TEST(Chunks, SplitInPartNumberOrderTheTwentiethTakingTheRest) {
    // Renders each chunk as "number:first+rows" so that a whole split compares as one list.
    const auto shape = [](int64_t rows, int64_t chunkRows) {
        QStringList sizes;
        for (const ChunkRange& chunk : SplitIntoChunks(rows, chunkRows))
            sizes << QStringLiteral("%1:%2+%3").arg(chunk.number).arg(chunk.first).arg(chunk.rows);
        return sizes;
    };
    // No rows gives no chunk at all, not one empty chunk.
    EXPECT_EQ(shape(0, 3), QStringList());
    EXPECT_EQ(shape(7, 3), QStringList({"1:0+3", "2:3+3", "3:6+1"}));
    // Six rows fill exactly two chunks, and no empty third chunk follows.
    EXPECT_EQ(shape(6, 3), QStringList({"1:0+3", "2:3+3"}));
    // At 3 rows a chunk, 70 rows would need 24 chunks, but the split stops at 20: chunks 1 to 19
    // cover rows 0 to 56 (19 × 3 = 57), and chunk 20 starts at 57 and takes the remaining 70 − 57
    // = 13.
    const QStringList many = shape(70, 3);
    ASSERT_EQ(many.size(), 20);
    EXPECT_EQ(many[18], "19:54+3");
    EXPECT_EQ(many[19], "20:57+13");
    // The real sizes: chunk 19 ends at row 380,000; chunk 20 takes every row after it.
    struct Case {
        int64_t rows;
        size_t chunks;
        int64_t lastRows;
    };
    // With the default chunk size, 1,000,000 rows gives 19 chunks of 20,000 that end at row
    // 380,000, and the twentieth holds 1,000,000 − 380,000 = 620,000; 400,001 rows leaves 20,001
    // for the last chunk.
    for (const Case& c : {Case{20000, 1, 20000}, Case{20001, 2, 1}, Case{380000, 19, 20000},
                          Case{380001, 20, 1}, Case{380005, 20, 5}, Case{400000, 20, 20000},
                          Case{400001, 20, 20001}, Case{1000000, 20, 620000}}) {
        const std::vector<ChunkRange> chunks = SplitIntoChunks(c.rows);
        ASSERT_EQ(chunks.size(), c.chunks) << c.rows;
        EXPECT_EQ(chunks.back().rows, c.lastRows) << c.rows;
        // The last chunk ends exactly at the row count, so no row at the end is dropped or counted
        // twice.
        EXPECT_EQ(chunks.back().first + chunks.back().rows, c.rows);
    }
}

TEST(Amounts, AsSuppliersWriteThem) {
    struct Case {
        QString text;
        office::CellKind kind;
        QChar decimal;
        QString value;  // or the fault
    };
    // These two constants only name the cell kinds: a Text cell is read with the decimal mark
    // passed in, and a Number cell is read as the spreadsheet shows it.
    constexpr auto false_ = office::CellKind::Text;
    constexpr auto true_ = office::CellKind::Number;
    // With '.' as the decimal mark, a comma counts only between groups of three digits, so
    // "12,34.5", "1234,5" and "1,2345" are refused; with ',' as the mark, "1,234" is 1.234. Thai,
    // fullwidth and Arabic-Indic digits read as their values. A fifth decimal is refused unless it
    // is a trailing zero, so "0.12340" gives 0.1234. Expected values are written as Currency
    // prints them, so "1,234.50" expects "1234.5".
    const Case cases[] = {
        {"1234.5", false_, u'.', "1234.5"},
        {"1,234.50", false_, u'.', "1234.5"},
        {" 1,234,567.25 ", false_, u'.', "1234567.25"},
        {"+5", false_, u'.', "5"},
        {"12,34.5", false_, u'.', "not a number"},
        {"1234,5", false_, u'.', "not a number"},
        {"1,2345", false_, u'.', "not a number"},
        {"1.234,50", false_, u',', "1234.5"},
        {"1 234,50", false_, u',', "1234.5"},
        {QStringLiteral("1\u00A0234,5"), false_, u',', "1234.5"},
        {"1,234", false_, u',', "1.234"},
        {"12.5", false_, u',', "not a number"},
        {QStringLiteral("๑,๒๓๔.๕"), false_, u'.', "1234.5"},
        {QStringLiteral("１２３"), false_, u'.', "123"},
        {QStringLiteral("٣٤.٥"), false_, u'.', "34.5"},
        {"-5", false_, u'.', "negative"},
        {"", false_, u'.', "empty"},
        {"   ", false_, u'.', "empty"},
        {"abc", false_, u'.', "not a number"},
        {"12a", false_, u'.', "not a number"},
        {".", false_, u'.', "not a number"},
        {"1.2.3", false_, u'.', "not a number"},
        {"THB 100", false_, u'.', "not a number"},
        {"0.12345", false_, u'.', "too many decimals"},
        {"0.12340", false_, u'.', "0.1234"},
        {"99999999999999999999", false_, u'.', "too large"},
        // Exact or refused, never rounded: a price list keeps 15 significant digits exactly.
        {"922337203685477", false_, u'.', "922337203685477"},
        {"12345678901.2345", false_, u'.', "12345678901.2345"},
        {"0.0001", false_, u'.', "0.0001"},
        {"922337203685477.5807", false_, u'.', "too many digits"},
        {"99999999999999.9999", false_, u'.', "too many digits"},
        {"123456789012345.6", false_, u'.', "too many digits"},
        // A number cell, as the spreadsheet shows it, whatever the profile's decimal mark.
        {"1234.56", true_, u',', "1234.56"},
        {"1234.5", true_, u',', "1234.5"},
        {"-1", true_, u'.', "negative"},
        {"12.34565", true_, u'.', "too many decimals"},
        {"0.00005", true_, u'.', "too many decimals"},
        {"1000000000000000000000000000000", true_, u'.', "too large"},
        // A boolean or an error value is no amount, whatever a spreadsheet stores it as.
        {"TRUE", office::CellKind::Boolean, u'.', "not a number"},
        {"1", office::CellKind::Boolean, u'.', "not a number"},
        {"#N/A", office::CellKind::Error, u'.', "not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // ReadAmount takes the cell as text and kind, together with the profile's decimal mark,
        // and returns either a value or a fault.
        const Amount amount = ReadAmount({c.text, c.kind}, c.decimal);
        QString got;
        // Each fault is mapped to the words used in the table, so one column of the table holds
        // both good values and faults.
        switch (amount.fault) {
            case AmountFault::None:
                got = amount.value.toString();
                break;
            case AmountFault::Empty:
                got = "empty";
                break;
            case AmountFault::NotANumber:
                got = "not a number";
                break;
            case AmountFault::Negative:
                got = "negative";
                break;
            case AmountFault::TooManyDecimals:
                got = "too many decimals";
                break;
            case AmountFault::TooLarge:
                got = "too large";
                break;
            case AmountFault::TooManyDigits:
                got = "too many digits";
                break;
        }
        EXPECT_EQ(got, c.value);
    }
}

// Every list column's own name and every alias is reduced with HeadingKey; a key that already
// belongs to a column may only point at that same column, so that no heading can match two
// columns.
TEST(Columns, EveryHeadingNamesOneColumnAtMost) {
    QHash<QString, ListColumn> owner;
    for (ListColumn column : kListColumns)
        owner.insert(HeadingKey(ColumnName(column)), column);
    for (const ColumnAlias& alias : ColumnAliases()) {
        const QString key = HeadingKey(alias.heading);
        SCOPED_TRACE(alias.heading.toStdString());
        // An alias must not reduce to an empty key.
        EXPECT_FALSE(key.isEmpty());
        if (owner.contains(key)) {
            EXPECT_EQ(owner.value(key), alias.column);
        }
        // The alias goes in after the check, so each later alias is checked against earlier
        // aliases as well as against the column names.
        owner.insert(key, alias.column);
    }
}

TEST(Columns, HeadingsMatchedByNameByCommonHeadingAndByProfile) {
    struct Case {
        const char* name;
        QStringList headings;
        std::map<ListColumn, QString> named;
        // The cell of PartNO, Price, Sale, TName, PartNew.
        std::array<qsizetype, 5> cells;
    };
    // An index of -1 means the column was not found. Matching ignores case, blanks, dots and line
    // breaks. An exact own name beats a common heading: "Part Number" in cell 0 loses to "PartNO"
    // in cell 1. Headings named in the profile are tried first, and an empty profile heading marks
    // the column absent even when the file has a "Sale" heading.
    const Case cases[] = {
        {"own names, any case and blanks",
         {"partno", " PRICE ", "Sale", "T Name", "Part New"},
         {},
         {0, 1, 2, 3, 4}},
        {"Thai headings",
         {QStringLiteral("ชื่อสินค้า"), QStringLiteral("รหัสสินค้า"), QStringLiteral("ราคาขาย"),
          QStringLiteral("ราคา")},
         {},
         {1, 3, 2, 0, -1}},
        {"English headings with dots and line breaks",
         {"Part No.", "Description", "List\nPrice", "Net Price"},
         {},
         {0, 2, 3, -1, -1}},
        {"an own name wins over a common heading",
         {"Part Number", "PartNO", "Price"},
         {},
         {1, 2, -1, -1, -1}},
        {"the profile's headings first",
         {QStringLiteral("รหัส"), QStringLiteral("ราคาตั้ง"), "Price", "PartNO"},
         {{ListColumn::PartNO, QStringLiteral("รหัส")},
          {ListColumn::Price, QStringLiteral("ราคาตั้ง")}},
         {0, 1, -1, -1, -1}},
        {"the profile says a column is not in the file",
         {"PartNO", "Price", "Sale"},
         {{ListColumn::Sale, ""}},
         {0, 1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColumnMap map(Row(1, c.headings), c.named);
        EXPECT_EQ(map.index(ListColumn::PartNO), c.cells[0]);
        EXPECT_EQ(map.index(ListColumn::Price), c.cells[1]);
        EXPECT_EQ(map.index(ListColumn::Sale), c.cells[2]);
        EXPECT_EQ(map.index(ListColumn::TName), c.cells[3]);
        EXPECT_EQ(map.index(ListColumn::PartNew), c.cells[4]);
    }
    // A column found under a heading other than its own name is labelled as that heading followed
    // by the column name in parentheses; a column found under its own name, or not found at all,
    // is labelled by its name alone.
    const ColumnMap labelled(Row(1, {QStringLiteral("รหัสสินค้า"), "Price"}), {});
    EXPECT_EQ(labelled.Label(ListColumn::PartNO), QStringLiteral("รหัสสินค้า (PartNO)"));
    EXPECT_EQ(labelled.Label(ListColumn::Price), "Price");
    EXPECT_EQ(labelled.Label(ListColumn::Sale), "Sale");
}

// The constructor throws when PartNO or Price cannot be found. The message names the heading row
// and quotes the headings it saw, or quotes the heading the profile named, or says the row is
// empty; only a fragment of it is checked.
TEST(Columns, AMissingPartNOOrPriceNamesTheHeadingsFound) {
    struct Case {
        QStringList headings;
        std::map<ListColumn, QString> named;
        QString message;
    };
    const Case cases[] = {
        {{"Code", QStringLiteral("ราคา")},
         {},
         QStringLiteral(
             "the heading row (row 1) has no PartNO column; its headings: 'Code', 'ราคา'")},
        {{"PartNO", "Cost"}, {}, "has no Price column; its headings: 'PartNO', 'Cost'"},
        {{"PartNO", "Price"},
         {{ListColumn::Price, QStringLiteral("ราคาตั้ง")}},
         QStringLiteral("the profile names the heading 'ราคาตั้ง' for Price")},
        {{"", ""}, {}, "has no PartNO column; it is empty"},
    };
    for (const Case& c : cases) {
        // The temporary ColumnMap is built only to see whether it throws.
        const QString error = ErrorOf([&] { ColumnMap(Row(1, c.headings), c.named); });
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
    }
}

// Matched does not throw when a column is missing and leaves it at -1. A heading the profile names
// but the file lacks is not replaced by a common heading, so "Price" in cell 1 stays unmatched.
TEST(Columns, WhatTheWindowShowsLeavesUnfoundColumnsEmpty) {
    struct Case {
        const char* name;
        QStringList headings;
        std::map<ListColumn, QString> named;
        std::array<qsizetype, 3> cells;  // of PartNO, Price, Sale
    };
    const Case cases[] = {
        {"no PartNO", {"Code", QStringLiteral("ราคา"), "Sale"}, {}, {-1, 1, 2}},
        {"a heading the profile names is not there, nor taken from the common headings",
         {"PartNO", "Price", "Sale"},
         {{ListColumn::Price, QStringLiteral("ราคาตั้ง")}},
         {0, -1, 2}},
        {"an empty row", {"", ""}, {}, {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColumnMap map = ColumnMap::Matched(Row(1, c.headings), c.named);
        EXPECT_EQ(map.index(ListColumn::PartNO), c.cells[0]);
        EXPECT_EQ(map.index(ListColumn::Price), c.cells[1]);
        EXPECT_EQ(map.index(ListColumn::Sale), c.cells[2]);
    }
}

// Each Ini call writes its text to a new numbered file in the workspace, starting at
// supplier1.ini, so the cases in one test never overwrite each other's profile.
class ProfileTest : public ::testing::Test {
  protected:
    QString Ini(const QByteArray& text) {
        const QString path = workspace.Path(QStringLiteral("supplier%1.ini").arg(++files_));
        WriteFile(path, text);
        return path;
    }
    Workspace workspace;
    int files_ = 0;
};

TEST_F(ProfileTest, ReadsBackWhatASupplierWrites) {
    const Profile profile =
        ReadProfile(Ini("[source]\n"
                        "sheet=ราคา 2567\n"
                        "heading_row=3\n"
                        "encoding=tis-620\n"
                        "decimal=,\n"
                        "[columns]\n"
                        "PartNO=รหัสสินค้า\n"
                        "price=ราคา, บาท\n"
                        "TName=\"ชื่อ; ไทย\"\n"
                        "Sale=\n"));
    EXPECT_EQ(profile.sheet, QStringLiteral("ราคา 2567"));
    EXPECT_EQ(profile.headingRow, 3);
    // The supplier's "tis-620" is read as the Cp874 encoding.
    EXPECT_EQ(profile.encoding, office::TextEncoding::Cp874);
    EXPECT_EQ(profile.decimal, u',');
    EXPECT_EQ(profile.headings.at(ListColumn::PartNO), QStringLiteral("รหัสสินค้า"));
    // Unquoted, QSettings splits the value at its comma; put together its blanks are gone, and
    // headings are matched with blanks ignored.
    EXPECT_EQ(HeadingKey(profile.headings.at(ListColumn::Price)),
              HeadingKey(QStringLiteral("ราคา, บาท")));
    EXPECT_EQ(profile.headings.at(ListColumn::TName), QStringLiteral("ชื่อ; ไทย"));
    // "Sale=" keeps an entry with an empty heading, which ColumnMap takes to mean the column is
    // not in the file.
    EXPECT_EQ(profile.headings.at(ListColumn::Sale), "");
    // A quoted decimal mark is read the same as an unquoted one.
    EXPECT_EQ(ReadProfile(Ini("[source]\ndecimal=\",\"\n")).decimal, u',');
    // An empty profile falls back to '.' as the decimal mark.
    EXPECT_EQ(ReadProfile(Ini("")).decimal, u'.');
}

TEST_F(ProfileTest, MistakesAreNamed) {
    // Each message is a fragment that the error has to contain; a bad value is quoted back to the
    // user, and an unknown key or section is named.
    const std::pair<QByteArray, QString> cases[] = {
        {"[source]\nheading_row=zero\n", "heading_row=zero is no row number"},
        {"[source]\nheading_row=0\n", "heading_row=0 is no row number"},
        {"[source]\nencoding=latin-1\n", "encoding=latin-1 is not one of UTF-8"},
        {"[source]\ndecimal=;\n", "decimal=: give , or ."},
        {"[source]\nsheets=A\n", "[source] sheets is unknown"},
        {"[columns]\nPartNumber=x\n",
         "[columns] PartNumber is no list column; the columns are Kind"},
        {"[colums]\nPartNO=x\n", "unknown section [colums]"},
    };
    for (const auto& [text, message] : cases) {
        // The init-capture copies the structured binding, because a structured binding cannot be
        // captured directly before C++20.
        const QString error = ErrorOf([&, text = text] { ReadProfile(Ini(text)); });
        EXPECT_TRUE(error.contains(message)) << error.toStdString();
    }
    // A profile path with no file behind it is an error too.
    EXPECT_TRUE(ErrorOf([&] { ReadProfile(workspace.Path("none.ini")); }).contains("is not there"));
}

TEST_F(ProfileTest, WhatTheWindowWritesReadsBack) {
    Profile written;
    written.sheet = QStringLiteral("ราคา, 2567");
    written.headingRow = 4;
    written.encoding = office::TextEncoding::Cp874;
    written.decimal = u',';
    // Headings as suppliers write them: what an INI reader would take apart, or for a typed value.
    const std::pair<ListColumn, QString> headings[] = {
        {ListColumn::PartNO, QStringLiteral("รหัสสินค้า")},
        {ListColumn::Price, QStringLiteral("ราคา, บาท")},
        {ListColumn::Sale, QStringLiteral("ราคา; ขาย")},
        {ListColumn::TName, QStringLiteral("ชื่อ \"ไทย\"")},
        {ListColumn::EName, QStringLiteral("Name\\English")},
        {ListColumn::Model, QStringLiteral("@model")},
        {ListColumn::AltNO, QStringLiteral("#alt = no")},
        {ListColumn::lAtNO, QStringLiteral("เบอร์\nแทน")},
        {ListColumn::Kind, QString()},
    };
    for (const auto& [column, heading] : headings)
        written.headings[column] = heading;
    const QString path = workspace.Path("written.profile.ini");
    WriteProfile(path, written);
    const Profile read = ReadProfile(path);
    EXPECT_EQ(read.sheet, written.sheet);
    EXPECT_EQ(read.headingRow, 4);
    EXPECT_EQ(read.encoding, office::TextEncoding::Cp874);
    EXPECT_EQ(read.decimal, u',');
    for (const auto& [column, heading] : headings) {
        SCOPED_TRACE(ColumnName(column).toStdString());
        // A line break inside a heading is written as a blank: the heading matches either way.
        EXPECT_EQ(read.headings.at(column), heading.simplified());
        EXPECT_EQ(HeadingKey(read.headings.at(column)), HeadingKey(heading));
    }
    // The count check proves that nothing extra was read and that Kind's empty heading survives as
    // an entry.
    EXPECT_EQ(read.headings.size(), std::size(headings));
    // Plain headings stay plain for the operator who opens the file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("\nPartNO=รหัสสินค้า\n")));
}

// A list row as "Kind|PartNO|PartNew|FPartNew|lAtNO|AltNO|TName|Price|Sale", or the rejection
// as "column: reason".
QString Rendered(const std::variant<schema::pricelist::ListRow, Rejection>& read) {
    // Rendering a rejection and a list row into one string lets a case table hold either outcome
    // in a single column.
    if (const Rejection* rejection = std::get_if<Rejection>(&read))
        return rejection->column + ": " + rejection->reason;
    // Price and Sale are printed with Currency::toString, so a missing sale shows as 0.
    const auto& row = std::get<schema::pricelist::ListRow>(read);
    return QStringList({row.kind, row.partNO, row.partNew, row.fPartNew, row.lAtNO, row.altNO,
                        row.tName, row.price.toString(), row.sale.toString()})
        .join(u'|');
}

TEST(SupplierRows, ValuesAndTheReasonsARowIsNotTaken) {
    // PartNO sits under a heading that is not its own name, so rejections in that column carry the
    // "(PartNO)" label.
    const office::SheetRow headings = Row(1, {"Kind", QStringLiteral("รหัสสินค้า"), "PartNew", "lAtNO",
                                              "AltNO", QStringLiteral("ชื่อสินค้า"), "Price", "Sale"});
    const ColumnMap columns(headings, {});
    struct Case {
        const char* name;
        QStringList cells;
        QString read;
    };
    const Case cases[] = {
        {"trimmed, PartNew from PartNO",
         {" A ", " 10-01 / 2 ", "", "", "", QStringLiteral(" ผ้าเบรค "), "100", "90"},
         QStringLiteral("A|10-01 / 2|10-01 / 2|10012|||ผ้าเบรค|100|90")},
        {"its own PartNew",
         {"", "10-01", "10-01A", "20-01", "30-01", "", "1", "0"},
         "|10-01|10-01A|1001A|20-01|30-01||1|0"},
        {"a missing sale is 0",
         {"", "00123", "", "", "", "", "5", ""},
         "|00123|00123|00123||||5|0"},
        {"quotes are fine",
         {"", "O'1", "", "", "", "\"x\" 'y'", "5", "1"},
         "|O'1|O'1|O'1|||\"x\" 'y'|5|1"},
        {"no part number",
         {"A", "  ", "", "", "", "", "5", "1"},
         QStringLiteral("รหัสสินค้า (PartNO): ") + texts::kRejectNoPartNO},
        {"a no-break space in the number",
         {"", QStringLiteral("10\u00A001"), "", "", "", "", "5", "1"},
         QStringLiteral("รหัสสินค้า (PartNO): ") + texts::RejectHiddenCharacter("U+00A0", "3")},
        {"a zero-width space in the kind",
         {QStringLiteral("A\u200B"), "10-01", "", "", "", "", "5", "1"},
         "Kind: " + texts::RejectHiddenCharacter("U+200B", "2")},
        {"a tab in the alternate number",
         {"", "10-01", "", "", "X\tY", "", "5", "1"},
         "AltNO: " + texts::RejectHiddenCharacter("U+0009", "2")},
        {"a line break in PartNew",
         {"", "10-01", "10\n01", "", "", "", "5", "1"},
         "PartNew: " + texts::RejectHiddenCharacter("U+000A", "3")},
        {"no price", {"", "10-01", "", "", "", "", "", "1"}, "Price: " + texts::kRejectNoPrice},
        {"a price that is no number",
         {"", "10-01", "", "", "", "", "n/a", "1"},
         "Price: " + texts::kRejectNotANumber},
        {"a negative price",
         {"", "10-01", "", "", "", "", "-1", "1"},
         "Price: " + texts::kRejectNegative},
        {"a sale price that is no number",
         {"", "10-01", "", "", "", "", "5", "x"},
         "Sale: " + texts::kRejectNotANumber},
        {"five decimals",
         {"", "10-01", "", "", "", "", "5.12345", ""},
         "Price: " + texts::kRejectTooManyDecimals},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rendered(ReadSupplierRow(Row(2, c.cells), columns, u'.')), c.read);
    }
    // This row has only seven cells, with no Sale cell. A rejection keeps the sheet row number and
    // the raw value that failed.
    const auto rejected =
        ReadSupplierRow(Row(9, {"", "10-01", "", "", "", "", "n/a"}), columns, u'.');
    EXPECT_EQ(std::get<Rejection>(rejected).row, 9);
    EXPECT_EQ(std::get<Rejection>(rejected).value, "n/a");
}

// Conflict returns nothing when a row is kept. When a row has the same kind and a part number
// equal up to blanks, dashes and slashes as an earlier row, but different prices, it returns the
// row and prices recorded first.
TEST(FirstPrices, TheFirstPriceOfAPartStands) {
    FirstPrices first;
    const auto row = [](const QString& kind, const QString& partNO, const char* price,
                        const char* sale) {
        schema::pricelist::ListRow list;
        list.kind = kind;
        list.partNO = partNO;
        list.price = schema::Currency::Parse(price);
        list.sale = schema::Currency::Parse(sale);
        return list;
    };
    const auto conflict = [&](const schema::pricelist::ListRow& list, qint64 number) {
        const std::optional<FirstPrice> found = first.Conflict(list, number);
        return found ? QStringLiteral("row %1: %2/%3")
                           .arg(found->row)
                           .arg(found->price.toString(), found->sale.toString())
                     : QStringLiteral("kept");
    };
    EXPECT_EQ(conflict(row("A", "10-01", "100", "90"), 2), "kept");
    // "90.00" equals 90 as an amount, so the same part with the same prices is no conflict.
    EXPECT_EQ(conflict(row("A", "10 01", "100", "90.00"), 3), "kept")
        << "the same part, same prices";
    EXPECT_EQ(conflict(row("A", "10/01", "110", "90"), 4), "row 2: 100/90");
    // Row 5 is compared with row 2, not with row 4: a conflicting row is not recorded and the
    // first price stays.
    EXPECT_EQ(conflict(row("A", "1001", "100", "80"), 5), "row 2: 100/90");
    // Kind is part of the key, so row 6 becomes the first price of B's 10-01.
    EXPECT_EQ(conflict(row("B", "10-01", "110", "90"), 6), "kept") << "another kind";
    EXPECT_EQ(conflict(row("B", "10-01", "100", "90"), 7), "row 6: 110/90");
}

TEST(PriceListWriter, AStopRequestEndsEvenTheSortAndLeavesNothing) {
    Workspace workspace;
    const QString out = workspace.Path("LIST.db");
    struct Stop {};
    int asked = 0;
    bool stopping = false;
    {
        // The callback counts how often the writer asks it and throws Stop once stopping is set;
        // the writer is expected to let that exception out of Finish.
        PriceListWriter writer(out, kChunkRows, [&] {
            ++asked;
            if (stopping) throw Stop{};
        });
        // While the writer is open, its working file is already in the workspace.
        EXPECT_TRUE(workspace.Files().contains(QFileInfo(writer.working()).fileName()));
        for (int i = 0; i < 50000; ++i) {
            schema::pricelist::ListRow row;
            // 7919 shares no factor with 50000 = 2^5 × 5^5, so (i × 7919) % 50000 visits every
            // value from 0 to 49999 once: 50,000 distinct part numbers out of order, which gives
            // Finish a real sort to do.
            row.partNO = QStringLiteral("P-%1").arg((i * 7919) % 50000);
            row.price = schema::Currency::Parse("10");
            writer.Add(row);
        }
        // The stop comes while SQLite sorts and copies the rows: it is heard there.
        stopping = true;
        EXPECT_THROW(writer.Finish(), Stop);
        EXPECT_GT(asked, 0);
    }
    // The check runs after the writer's scope closes, so it tests what is left once the writer is
    // destroyed after the stop.
    EXPECT_EQ(workspace.Files(), QStringList()) << "neither the list nor its working file";
}

TEST(WorkingFiles, WhatIsStillBeingWrittenGoesWhenTheProgramEndsAtOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows removes no file that is open";
#endif
    Workspace workspace;
    const QString out = workspace.Path("LIST.db");
    // The chunk size is left to the writer's default here.
    PriceListWriter writer(out);
    schema::pricelist::ListRow row;
    row.partNO = "A-1";
    writer.Add(row);
    ASSERT_TRUE(QFile::exists(writer.working()));
    // As the window does when it is closed in the middle of the work.
    WorkingFiles::RemoveAll();
    EXPECT_EQ(workspace.Files(), QStringList());
}

}  // namespace
