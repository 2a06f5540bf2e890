// The schema versions and the sixteen record layouts of new part rows, rendered per slot.
#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <vector>

#include "base/Error.h"
#include "schema/Currency.h"
#include "schema/Layouts.h"
#include "schema/PartRows.h"
#include "schema/PriceListStatements.h"
#include "schema/ProductStatements.h"
#include "schema/SqlValues.h"
#include "schema/TableDefs.h"
#include "schema/Versions.h"
#include "sql/SqlShape.h"
#include "support/LayoutCases.h"
#include "support/SchemaNames.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

// ---------------------------------------------------------------------------------------------
// Schema versions: 25 texts in their order of comparison, each with its record layout.

struct VersionCase {
    // The version text as stored, compared after trimming blanks.
    const char* text;
    // Record layout rendered for new part rows under this version. Several versions share one: V31
    // serves six, P46 four, and P64 two.
    Layout layout;
    bool byFind;     // parts looked up by FPartNO
    bool priceOne;   // Price1/Sale1 in the part table
    bool findTexts;  // EFind/TFind instead of IndTName
    bool altSale;    // six-column alternate-price rows
};

// Built once on first call as a function-local static, in the order SupportedVersions must return.
const std::vector<VersionCase>& ExpectedVersions() {
    static const std::vector<VersionCase> versions = {
        {"V.31", Layout::V31, false, false, false, false},
        {"V.32", Layout::V31, false, false, false, false},
        {"V.33", Layout::V33, false, false, false, false},
        {"V.34", Layout::V34, false, false, false, false},
        {"V.41", Layout::V31, false, false, false, false},
        {"V.42", Layout::V42, false, false, false, false},
        {"V.43", Layout::V43, false, false, false, false},
        {"V.45", Layout::V45, false, false, false, false},
        {"V.46 (Bar)", Layout::V46, false, false, false, false},
        {"V.51", Layout::V31, false, false, false, false},
        {"V.61", Layout::V31, false, false, false, false},
        {"P.42", Layout::V31, false, false, false, false},
        {"P.43", Layout::P43, false, false, false, false},
        {"P.44 (Bar)", Layout::P44, false, false, false, false},
        {"P.45 (Bar)", Layout::P45, true, true, false, false},
        {"P.46 (Bar)", Layout::P46, false, false, false, false},
        {"P.47001 (Bar)", Layout::P46, false, false, false, false},
        {"P.48 (Bar)", Layout::P48, true, false, false, false},
        {"P.49 (Bar)", Layout::P49, true, false, false, true},
        {"P.52", Layout::P52, false, false, true, false},
        {"P.61 (Bar)", Layout::P61, false, false, false, false},
        {"P.62 (Bar)", Layout::P46, false, false, false, false},
        {"P.64 (Bar)", Layout::P64, true, false, true, false},
        {"P.65 (Bar)", Layout::P64, true, false, true, false},
        {"D.47 (Bar)", Layout::P46, false, false, false, false},
    };
    return versions;
}

// For each position: same text, layout and four flags, and FindVersion and RequireVersion reach an
// entry with the same layout by its text.
TEST(Versions, TwentyFiveVersionsInOrderWithTheirLayoutAndShape) {
    const auto& actual = schema::SupportedVersions();
    const auto& expected = ExpectedVersions();
    // ASSERT stops the test before indexing if the count is off, so the loop never reads past
    // either list.
    ASSERT_EQ(actual.size(), 25u);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const VersionCase& e = expected[i];
        SCOPED_TRACE(e.text);
        EXPECT_EQ(actual[i].text, U(e.text));
        EXPECT_EQ(actual[i].layout, e.layout);
        EXPECT_EQ(actual[i].searchByFindNumber(), e.byFind);
        EXPECT_EQ(actual[i].priceColumnsOne(), e.priceOne);
        EXPECT_EQ(actual[i].findTexts(), e.findTexts);
        EXPECT_EQ(actual[i].altSale(), e.altSale);
        const schema::VersionInfo* found = schema::FindVersion(U(e.text));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->layout, e.layout);
        EXPECT_EQ(schema::RequireVersion(U(e.text)).layout, e.layout);
    }
}

// Only blanks at both ends are trimmed: "  P.52  " finds "P.52". Tabs, other letter case, missing
// or doubled inner blanks and "D.47" without its suffix are not found. For each of those,
// FindVersion gives nullptr and RequireVersion throws.
TEST(Versions, ComparedExactlyAfterTrimmingBlanks) {
    const schema::VersionInfo* padded = schema::FindVersion(U("  P.52  "));
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(padded->text, U("P.52"));
    ASSERT_NE(schema::FindVersion(U(" P.45 (Bar) ")), nullptr);
    EXPECT_EQ(schema::FindVersion(U(" P.45 (Bar) "))->layout, Layout::P45);

    for (const char* text : {"p.52", "P.45(Bar)", "P.45  (Bar)", "P.45 (bar)", "V.30", "", "P.5",
                             "\tP.52", "P.52\t", "D.47"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(schema::FindVersion(U(text)), nullptr);
        EXPECT_THROW(schema::RequireVersion(U(text)), VelthornError);
    }
}

// ---------------------------------------------------------------------------------------------
// Record layouts: where each value of a new part row sits (the expected positions are shared with
// the table definitions' tests).

TEST(Layouts, SixteenLayoutsWithTheirValueCountsAndFlags) {
    // ExpectedLayouts, shared with the table definitions' tests, gives each layout's name, value
    // count and compactFind flag. The count must equal the number of words.
    const auto& all = schema::AllLayouts();
    ASSERT_EQ(all.size(), 16u);
    for (const LayoutCase& c : ExpectedLayouts()) {
        SCOPED_TRACE(c.name);
        const schema::LayoutInfo& info = schema::GetLayout(c.layout);
        EXPECT_EQ(info.layout, c.layout);
        EXPECT_EQ(info.name, U(c.name));
        EXPECT_EQ(static_cast<int>(info.words.size()), c.count);
        EXPECT_EQ(info.compactFind, c.compactFind);
    }
}

// With the Own sample row, each position NamedValues lists holds its value and every other
// position holds "0". Positions count from 1, hence the minus one.
TEST(Layouts, EveryValueSitsAtItsPositionAndTheRestAreZeros) {
    for (const LayoutCase& c : ExpectedLayouts()) {
        SCOPED_TRACE(c.name);
        const std::vector<QString> values = Render(c.layout, SampleRow(SlotRole::Own));
        ASSERT_EQ(static_cast<int>(values.size()), c.count);
        const std::map<int, QString> named = NamedValues(c);
        for (int position = 1; position <= c.count; ++position) {
            SCOPED_TRACE(position);
            const auto it = named.find(position);
            EXPECT_EQ(values[position - 1], it != named.end() ? it->second : U("0"));
        }
    }
}

// A value starts with a single quote exactly when IsTextWord holds for the word at that position,
// so only text words are quoted.
TEST(Layouts, QuotedValuesAreTheTextWords) {
    for (const LayoutCase& c : ExpectedLayouts()) {
        SCOPED_TRACE(c.name);
        const schema::LayoutInfo& info = schema::GetLayout(c.layout);
        const std::vector<QString> values = Render(c.layout, SampleRow(SlotRole::Own));
        ASSERT_EQ(values.size(), info.words.size());
        for (size_t i = 0; i < values.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(values[i].startsWith(u'\''), schema::IsTextWord(info.words[i]));
        }
    }
}

TEST(Layouts, ParseWordsReadsAListAndRejectsUnknownWords) {
    // Words are comma-separated. Numbers, bare names and quoted names map to distinct words, and
    // an empty pair of quotes is Empty.
    const std::vector<Word> words = schema::ParseWords(U("0, id, 'kind', '', True, stamp"));
    const std::vector<Word> expected = {Word::Zero,  Word::Id,   Word::Kind,
                                        Word::Empty, Word::True, Word::Stamp};
    EXPECT_EQ(words, expected);
    // An unknown quoted word throws, and so does Kind unquoted and capitalised, though 'kind' in
    // quotes is a word.
    EXPECT_THROW(schema::ParseWords(U("0, id, 'bogus'")), VelthornError);
    EXPECT_THROW(schema::ParseWords(U("0, Kind")), VelthornError);
}

// ---------------------------------------------------------------------------------------------
// One staged row, three part rows: what changes from slot to slot.

TEST(PartRows, ReplacementNumberOnlyInTheOwnRowAndImportStarOnlyEmptyInTheReplacementRow) {
    for (const LayoutCase& c : ExpectedLayouts()) {
        SCOPED_TRACE(c.name);
        // One sample row is rendered in each of the three slot roles, for every layout.
        const std::vector<QString> own = Render(c.layout, SampleRow(SlotRole::Own));
        const std::vector<QString> rep = Render(c.layout, SampleRow(SlotRole::Replacement));
        const std::vector<QString> alt = Render(c.layout, SampleRow(SlotRole::Alternate));
        ASSERT_EQ(own.size(), rep.size());
        ASSERT_EQ(own.size(), alt.size());

        // Replacement kind and number are written only in the own row; the other two rows get
        // empty text.
        EXPECT_EQ(own[c.rKind - 1], U("'RK'"));
        EXPECT_EQ(own[c.rNumber - 1], U("'RN'"));
        EXPECT_EQ(rep[c.rKind - 1], U("''"));
        EXPECT_EQ(rep[c.rNumber - 1], U("''"));
        EXPECT_EQ(alt[c.rKind - 1], U("''"));
        EXPECT_EQ(alt[c.rNumber - 1], U("''"));

        EXPECT_EQ(own[c.import - 1], U("'IM'"));
        EXPECT_EQ(alt[c.import - 1], U("'IM'"));
        // The import value is emptied only in the replacement row, and only for layouts with
        // importStar set.
        EXPECT_EQ(rep[c.import - 1], c.importStar ? U("''") : U("'IM'"));

        // Every other value is the same in all three rows.
        for (int position = 1; position <= c.count; ++position) {
            // Skips the positions already checked and the own and alternate flag positions, whose
            // values depend on the role.
            if (position == c.rKind || position == c.rNumber || position == c.import ||
                position == c.ownFlag || position == c.altFlag) {
                continue;
            }
            SCOPED_TRACE(position);
            EXPECT_EQ(rep[position - 1], own[position - 1]);
            EXPECT_EQ(alt[position - 1], own[position - 1]);
        }
    }
}

// In V34 position 24 is 1 only for the own row. Position 25 is 1 when price and sale differ as
// amounts: 100 against 100.0000 gives 0, against 100.0001 gives 1.
TEST(PartRows, V34MarksTheOwnRowAndWhetherPriceAndSaleDiffer) {
    struct Case {
        const char* price;
        const char* sale;
        SlotRole role;
        const char* pos24;
        const char* pos25;
    };
    const std::vector<Case> cases = {
        {"100", "90", SlotRole::Own, "1", "1"},
        {"100", "90", SlotRole::Replacement, "0", "1"},
        {"100", "90", SlotRole::Alternate, "0", "1"},
        {"100", "100", SlotRole::Own, "1", "0"},
        {"100", "100.0000", SlotRole::Replacement, "0", "0"},
        {"100", "100", SlotRole::Alternate, "0", "0"},
        {"100", "100.0001", SlotRole::Own, "1", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.price) + " / " + c.sale + " / " +
                     std::to_string(static_cast<int>(c.role)));
        PartRowValues row = SampleRow(c.role);
        row.price = Amt(c.price);
        row.sale = Amt(c.sale);
        const std::vector<QString> values = Render(Layout::V34, row);
        // V34 renders 42 values; index 23 is position 24.
        ASSERT_EQ(values.size(), 42u);
        EXPECT_EQ(values[23], U(c.pos24));
        EXPECT_EQ(values[24], U(c.pos25));
    }
}

// P49 renders 27 values and its first is 1 only in the alternate row, as in the alternate
// statement of WholeInsertStatements.
TEST(PartRows, P49StartsTheAlternateRowWithOne) {
    const std::vector<std::pair<SlotRole, const char*>> cases = {
        {SlotRole::Own, "0"}, {SlotRole::Replacement, "0"}, {SlotRole::Alternate, "1"}};
    for (const auto& [role, first] : cases) {
        SCOPED_TRACE(static_cast<int>(role));
        const std::vector<QString> values = Render(Layout::P49, SampleRow(role));
        ASSERT_EQ(values.size(), 27u);
        EXPECT_EQ(values[0], U(first));
    }
}

// V46 renders 41 values, and the stamp set on the row is the last of them in all three roles.
TEST(PartRows, V46WritesTheSameStampLastInEveryRow) {
    for (SlotRole role : {SlotRole::Own, SlotRole::Replacement, SlotRole::Alternate}) {
        SCOPED_TRACE(static_cast<int>(role));
        PartRowValues row = SampleRow(role);
        row.stamp = 25681231;
        const std::vector<QString> values = Render(Layout::V46, row);
        ASSERT_EQ(values.size(), 41u);
        EXPECT_EQ(values.back(), U("25681231"));
    }
    // No other layout writes the stamp.
    for (const LayoutCase& c : ExpectedLayouts()) {
        // V46 is skipped here, being the layout the first loop showed writing the stamp.
        if (c.layout == Layout::V46) continue;
        SCOPED_TRACE(c.name);
        const std::vector<QString> values = Render(c.layout, SampleRow(SlotRole::Own));
        for (const QString& value : values)
            EXPECT_NE(value, U("25670310"));
    }
}

// For each role P64 renders 36 values, opens with two "0" and writes empty text at index 9,
// position 10.
TEST(PartRows, P64OpensWithTwoZerosAndLeavesPositionTenEmpty) {
    for (SlotRole role : {SlotRole::Own, SlotRole::Replacement, SlotRole::Alternate}) {
        SCOPED_TRACE(static_cast<int>(role));
        const std::vector<QString> values = Render(Layout::P64, SampleRow(role));
        ASSERT_EQ(values.size(), 36u);
        EXPECT_EQ(values[0], U("0"));
        EXPECT_EQ(values[1], U("0"));
        EXPECT_EQ(values[9], U("''"));
    }
}

TEST(PartRows, SlotNumbersAndFullNumbersLandWhereTheLayoutWritesThem) {
    // P48, replacement number A-123: kind code, the number twice, the full number.
    PartRowValues rep = SampleRow(SlotRole::Replacement);
    rep.kind = U("A");
    rep.number = U("123");
    rep.find = U("123");
    rep.full = U("A-123");
    // P48 renders 43 values; indexes 2, 4, 5 and 35 are positions 3, 5, 6 and 36.
    const std::vector<QString> p48 = Render(Layout::P48, rep);
    ASSERT_EQ(p48.size(), 43u);
    EXPECT_EQ(p48[2], U("'A'"));
    EXPECT_EQ(p48[4], U("'123'"));
    EXPECT_EQ(p48[5], U("'123'"));
    EXPECT_EQ(p48[35], U("'A-123'"));

    // V45, alternate number B-77: the full number at position 33.
    PartRowValues alt = SampleRow(SlotRole::Alternate);
    alt.kind = U("B");
    alt.number = U("77");
    alt.full = U("B-77");
    // V45 renders 40 values; index 32 is position 33.
    const std::vector<QString> v45 = Render(Layout::V45, alt);
    ASSERT_EQ(v45.size(), 40u);
    EXPECT_EQ(v45[32], U("'B-77'"));
}

// Renders every layout in both dialects: True must become 1, False 0, and every other value must
// be identical.
TEST(PartRows, YesNoFollowsTheDialectAndNothingElseChanges) {
    bool sawYesNo = false;
    for (const LayoutCase& c : ExpectedLayouts()) {
        SCOPED_TRACE(c.name);
        const std::vector<QString> file =
            Render(c.layout, SampleRow(SlotRole::Own), Dialect::SqliteFile());
        const std::vector<QString> server =
            Render(c.layout, SampleRow(SlotRole::Own), Dialect::Server());
        ASSERT_EQ(file.size(), server.size());
        for (size_t i = 0; i < file.size(); ++i) {
            SCOPED_TRACE(i + 1);
            if (file[i] == U("True")) {
                EXPECT_EQ(server[i], U("1"));
                sawYesNo = true;
            } else if (file[i] == U("False")) {
                EXPECT_EQ(server[i], U("0"));
            } else {
                EXPECT_EQ(server[i], file[i]);
            }
        }
    }
    // Fails if no layout wrote True, so the loop above cannot pass without checking a yes/no
    // value.
    EXPECT_TRUE(sawYesNo);
    // V31 writes yes, then no, at positions 21 and 22.
    const std::vector<QString> v31 = Render(Layout::V31, SampleRow(SlotRole::Own));
    // Indexes 20 and 21 are positions 21 and 22.
    EXPECT_EQ(v31[20], U("True"));
    EXPECT_EQ(v31[21], U("False"));
}

TEST(PartRows, TextValuesWithQuotesAreDoubled) {
    PartRowValues row = SampleRow(SlotRole::Own);
    row.eName = U("O'Neil");
    row.model = U("'97");
    // In V31 the English name is position 9 and the model position 13. Each quote inside is
    // doubled, so "'97" becomes '''97'.
    const std::vector<QString> values = Render(Layout::V31, row);
    EXPECT_EQ(values[8], U("'O''Neil'"));
    EXPECT_EQ(values[12], U("'''97'"));
}

// The own row is filled by hand, not from SampleRow. Its V31 values go into InsertPartRow with
// table number 5, giving an Insert into Pta5. The amounts appear unquoted as 125 and 99.5, the
// empty find number as '', and the default dialect's True and False at positions 21 and 22.
TEST(PartRows, WholeInsertStatements) {
    PartRowValues own;
    own.role = SlotRole::Own;
    own.id = 7001;
    own.kind = U("A");
    own.number = U("12-34");
    own.find = U("");
    own.full = U("A-12-34");
    own.rKind = U("B");
    own.rNumber = U("56");
    own.eName = U("BOLT");
    own.tKey = U("TK");
    own.tName = U("TN");
    own.model = U("M1");
    own.import = U("Y");
    own.price = Amt("125");
    own.sale = Amt("99.50");
    own.brandId = 5;
    EXPECT_EQ(product::InsertPartRow(5, Render(Layout::V31, own)),
              U("Insert Into Pta5 Values( 0, 7001, 'A', '', '12-34', 'B', '56', '', 'BOLT', 'TK', "
                "'TN', '', 'M1', '', 'Y', '', 125, 0, 99.5, 0, True, False, '', 0, 0, 0, 0, 0, 5, "
                "0, 0, 'A-12-34', 0, 0, 0, 0, 0, 0, 0 )"));

    // Copied from the own row, so replacement kind and number are still set. The empty text the
    // P49 alternate row writes in their place comes from the role.
    PartRowValues alt = own;
    alt.role = SlotRole::Alternate;
    alt.id = 7003;
    alt.kind = U("C");
    alt.number = U("78");
    alt.find = U("78");
    alt.full = U("C-78");
    EXPECT_EQ(product::InsertPartRow(5, Render(Layout::P49, alt)),
              U("Insert Into Pta5 Values( 1, 7003, 'C', '78', '78', '78', '', '', '', 'BOLT', "
                "'TK', 'TN', '', 'M1', '', 'Y', '', 125, '', 99.5, '', '', 1, 0, 0, 0, 0 )"));
}

}  // namespace
