// Every statement text the tool sends, one builder per form, and quote characters in values.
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
#include "support/SchemaNames.h"
#include "support/TestSupport.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

// ---------------------------------------------------------------------------------------------
// Statement texts, exactly as the databases receive them.

struct StatementCase {
    QString actual;
    const char* expected;
};

// Compares whole strings, so spacing, case and trailing blanks must match exactly; for example,
// the version read ends in a space after "System". A failing case is labelled by its expected text
// through SCOPED_TRACE, so each mismatch names its statement.
void CheckStatements(const std::vector<StatementCase>& cases) {
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.actual, U(c.expected));
    }
}

// Builds one staged row with a different value in each field, so that a field landing in the wrong
// column of the insert shows up. The amounts "125.0000" and "99.50" must come out as 125 and 99.5,
// with trailing zeros dropped.
product::StagedRow SampleStaged() {
    product::StagedRow row;
    row.kind = U("A");
    row.partNO = U("12-34");
    row.lKind = U("B");
    row.lAtNO = U("56");
    row.aKind = U("C");
    row.altNO = U("78");
    row.eName = U("BOLT");
    // Thai text checks that non-ASCII values reach the statement unchanged inside quotes.
    row.tName = U("สลัก");
    // The comma inside the model stays within one quoted value and does not split it.
    row.model = U("M1, M2");
    row.import = U("Y");
    row.price = Amt("125.0000");
    row.sale = Amt("99.50");
    return row;
}

// Names passed to the brand, pool and counter reads always appear between single quotes. The
// version read takes no argument and keeps its trailing space.
TEST(ProductStatements, VersionBrandAndIdentifierReads) {
    CheckStatements({
        {product::SelectVersion(), "Select Ver From System "},
        {product::SelectBrandID(U("DAIHATSU")),
         "Select BrandID From Brand Where BrandName = 'DAIHATSU'"},
        {product::SelectBrandID(U("DAIHATSU_U")),
         "Select BrandID From Brand Where BrandName = 'DAIHATSU_U'"},
        {product::SelectBrandID(U("UD")), "Select BrandID From Brand Where BrandName = 'UD'"},
        {product::SelectOldID(U("Pta5")),
         "Select OldID From OldID Where NameID = 'Pta5' Order By OldID"},
        {product::SelectLastID(U("Pta5")),
         "Select NameID, LastID From LastID Where NameID = 'Pta5'"},
    });
}

TEST(ProductStatements, PartLookupsByKindAndNumberOrFindNumber) {
    // A PartKey holds a kind, a flag and a number. The flag set to true matches the number against
    // FPartNO and false matches it against PartNO. An empty kind drops the Kind condition entirely
    // instead of comparing with ''.
    const product::PartKey kindFind{U("A"), true, U("123456")};
    const product::PartKey kindNumber{U("A"), false, U("12-34 5/6")};
    const product::PartKey find{U(""), true, U("123456")};
    const product::PartKey number{U(""), false, U("12-34 5/6")};
    // The first argument picks the table by suffix: 5 gives Pta5 and 12 gives Pta12. For the
    // stored prices, kOne reads Price1/Sale1 and kPlain reads Price/Sale.
    CheckStatements({
        {product::SelectMatches(5, kindFind),
         "Select UpRec, PartID From Pta5 Where Kind = 'A' And FPartNO = '123456'"},
        {product::SelectMatches(5, kindNumber),
         "Select UpRec, PartID From Pta5 Where Kind = 'A' And PartNO = '12-34 5/6'"},
        {product::SelectMatches(5, find),
         "Select UpRec, PartID From Pta5 Where FPartNO = '123456'"},
        {product::SelectMatches(5, number),
         "Select UpRec, PartID From Pta5 Where PartNO = '12-34 5/6'"},
        {product::SelectPartID(12, kindNumber),
         "Select PartID From Pta12 Where Kind = 'A' And PartNO = '12-34 5/6'"},
        {product::SelectPartID(5, number), "Select PartID From Pta5 Where PartNO = '12-34 5/6'"},
        {product::SelectPartID(5, kindFind),
         "Select PartID From Pta5 Where Kind = 'A' And FPartNO = '123456'"},
        {product::SelectPartID(5, find), "Select PartID From Pta5 Where FPartNO = '123456'"},
        {product::SelectStoredPrices(5, kOne, kindFind),
         "Select Price1, Sale1 From Pta5 Where Kind = 'A' And FPartNO = '123456'"},
        {product::SelectStoredPrices(5, kOne, find),
         "Select Price1, Sale1 From Pta5 Where FPartNO = '123456'"},
        {product::SelectStoredPrices(5, kPlain, kindFind),
         "Select Price, Sale From Pta5 Where Kind = 'A' And FPartNO = '123456'"},
        {product::SelectStoredPrices(5, kPlain, find),
         "Select Price, Sale From Pta5 Where FPartNO = '123456'"},
        {product::SelectStoredPrices(5, kPlain, kindNumber),
         "Select Price, Sale From Pta5 Where Kind = 'A' And PartNO = '12-34 5/6'"},
        {product::SelectStoredPrices(5, kPlain, number),
         "Select Price, Sale From Pta5 Where PartNO = '12-34 5/6'"},
    });
}

// UpdateAltPrices writes ASale only when given a sale pointer; nullptr leaves the Set clause with
// APrice alone. The read-back repeats the written prices in its Where clause so that a row is
// found only if both values stuck.
TEST(ProductStatements, UpdatesOfExistingParts) {
    const Currency price = Amt("125");
    const Currency sale = Amt("99.5");
    // UpdatePart and UpdateSpg insert the value text as given, so callers pass text already quoted
    // ('56') and numbers bare. UpdateShared quotes its value itself. Note the argument orders:
    // UpdateShared takes PartID then BrandID, while UpdateSpg takes BrandID then PartID. The pairs
    // given to UpdatePart keep their order in the Set clause.
    CheckStatements({
        {product::UpdatePart(5, 7, {{U("lAtNO"), U("'56'")}}),
         "Update Pta5 Set lAtNO = '56' Where PartID = 7"},
        {product::UpdatePart(5, 7, {{U("EFind"), U("'BOLT  M1'")}, {U("EName"), U("'BOLT'")}}),
         "Update Pta5 Set EFind = 'BOLT  M1', EName = 'BOLT' Where PartID = 7"},
        {product::UpdatePart(5, 7, {{U("Price1"), U("125")}, {U("Sale1"), U("99.5")}}),
         "Update Pta5 Set Price1 = 125, Sale1 = 99.5 Where PartID = 7"},
        {product::UpdateShared(U("MovementStock"), U("EName"), U("BOLT"), 7, 5),
         "Update MovementStock Set EName = 'BOLT' Where PartID = 7 And BrandID = 5"},
        {product::UpdateShared(U("Price"), U("TName"), U("สลัก"), 7, 5),
         "Update Price Set TName = 'สลัก' Where PartID = 7 And BrandID = 5"},
        {product::UpdateShared(U("Sale"), U("Model"), U("M1"), 7, 5),
         "Update Sale Set Model = 'M1' Where PartID = 7 And BrandID = 5"},
        {product::UpdateSpg(U("EName"), U("'BOLT'"), 5, 7),
         "Update SPG Set EName = 'BOLT' Where BrandID = 5 And PartID = 7"},
        {product::UpdateSpg(U("Price"), U("125"), 5, 7),
         "Update SPG Set Price = 125 Where BrandID = 5 And PartID = 7"},
        {product::UpdateAltPrices(5, 7, price, nullptr),
         "Update Alt5 Set APrice = 125 Where AltID = 7"},
        {product::UpdateAltPrices(5, 7, price, &sale),
         "Update Alt5 Set APrice = 125, ASale = 99.5 Where AltID = 7"},
        {product::SelectPriceReadBack(5, 7, kOne, price, sale),
         "Select PartID From Pta5 Where PartID = 7 And Price1 = 125 And Sale1 = 99.5"},
        {product::SelectPriceReadBack(5, 7, kPlain, price, sale),
         "Select PartID From Pta5 Where PartID = 7 And Price = 125 And Sale = 99.5"},
    });
}

// InsertStaged writes the brand first. It then writes each number before its kind: PartNO then
// Kind, lAtNO then lKind, AltNO then AKind. This is not the order of the row's fields. Read-back
// and row delete drop the Kind condition when the kind is empty, while the insert writes '' for
// it.
TEST(ProductStatements, StagingTable) {
    // The second insert builds the row by position: kind, partNO, lKind, lAtNO, aKind, altNO,
    // eName, tName, model, import, price, sale. Amt("0.0001") shows that four decimal places
    // survive, and zero prints as a bare 0.
    CheckStatements({
        {product::DeleteStaged(5), "Delete From PriceList Where BrandID = 5"},
        {product::InsertStaged(5, SampleStaged()),
         "Insert Into PriceList Values( 5, '12-34', 'A', '56', 'B', '78', 'C', 'BOLT', 'สลัก', "
         "'M1, M2', 'Y', 125, 99.5 )"},
        {product::InsertStaged(
             5, product::StagedRow{U(""), U("12-34"), U(""), U(""), U(""), U(""), U(""), U(""),
                                   U(""), U(""), Amt("0"), Amt("0.0001")}),
         "Insert Into PriceList Values( 5, '12-34', '', '', '', '', '', '', '', '', '', 0, "
         "0.0001 )"},
        {product::SelectStagedReadBack(5, U("A"), U("12-34")),
         "Select PartNO From PriceList Where BrandID = 5 And Kind = 'A' And PartNO = '12-34'"},
        {product::SelectStagedReadBack(5, U(""), U("12-34")),
         "Select PartNO From PriceList Where BrandID = 5 And PartNO = '12-34'"},
        {product::SelectStagedNumbers(5), "Select PartNO From PriceList Where BrandID = 5"},
        {product::SelectStagedRows(5),
         "Select Kind, PartNO, lKind, lAtNO, AKind, AltNO, EName, TName, Model, Import, Price, "
         "Sale From PriceList Where BrandID = 5 Order By PartNO"},
        {product::DeleteStagedRow(5, U("A"), U("12-34")),
         "Delete From PriceList Where BrandID = 5 And Kind = 'A' And PartNO = '12-34'"},
        {product::DeleteStagedRow(5, U(""), U("12-34")),
         "Delete From PriceList Where BrandID = 5 And PartNO = '12-34'"},
    });
}

TEST(ProductStatements, AlternatePriceRowsAndPlaceholders) {
    // An alternate row is AltID, kind, number, price. The form with sale adds a literal 1 after
    // the ID and the sale at the end. Placeholders are the AltID 0 row, and the flag true selects
    // the six-column shape.
    CheckStatements({
        {product::InsertAltRow(5, 7001, U("A"), U("12-34"), Amt("125")),
         "Insert Into Alt5 Values( 7001, 'A', '12-34', 125 )"},
        {product::InsertAltRow(5, 7001, U(""), U("12-34"), Amt("99.50")),
         "Insert Into Alt5 Values( 7001, '', '12-34', 99.5 )"},
        {product::InsertAltRowWithSale(5, 7001, U("A"), U("12-34"), Amt("125"), Amt("99.5")),
         "Insert Into Alt5 Values( 7001, 1, 'A', '12-34', 125, 99.5 )"},
        {product::DeleteAltPlaceholder(5), "Delete From Alt5 Where AltID = 0"},
        {product::InsertAltPlaceholder(5, false), "Insert Into Alt5 Values( 0, '', '', 0 )"},
        {product::InsertAltPlaceholder(5, true), "Insert Into Alt5 Values( 0, 0, '', '', 0, 0 )"},
        {product::DeleteGroupRows(5, 0), "Delete From AltG5 Where PartID = 0"},
    });
}

TEST(ProductStatements, GroupsFactoryLinksAndTheWorkList) {
    // Group and factory tables carry the series suffix (AltG5, FacD5). The work list AltGX has
    // none; FillWorkList copies every PartID from the chosen Pta series into it. Group and factory
    // inserts start with a literal 0 before the part and linked IDs.
    CheckStatements({
        {product::SelectAltGroup(5, 10),
         "Select Pta5.PartID From AltG5 Inner Join Pta5 On AltG5.AltID = Pta5.PartID Where "
         "AltG5.PartID = 10"},
        {product::SelectAltGroup(12, 3),
         "Select Pta12.PartID From AltG12 Inner Join Pta12 On AltG12.AltID = Pta12.PartID Where "
         "AltG12.PartID = 3"},
        {product::SelectFactoryLinks(5, 10),
         "Select Fac.FacID From FacD5 Inner Join Fac On FacD5.FacID = Fac.FacID Where PartID = "
         "10"},
        {product::DeleteGroupRows(5, 10), "Delete From AltG5 Where PartID = 10"},
        {product::InsertGroupRow(5, 10, 20), "Insert Into AltG5 Values( 0, 10, 20 )"},
        {product::InsertGroupRow(5, 10, 0), "Insert Into AltG5 Values( 0, 10, 0 )"},
        {product::DeleteFactoryLinks(5, 10), "Delete From FacD5 Where PartID = 10"},
        {product::InsertFactoryLink(5, 10, 7), "Insert Into FacD5 Values( 0, 10, 7 )"},
        {product::ClearWorkList(), "Delete From AltGX"},
        {product::FillWorkList(5), "Insert Into AltGX(PartID) Select PartID From Pta5"},
        {product::FillWorkList(12), "Insert Into AltGX(PartID) Select PartID From Pta12"},
        {product::SelectWorkList(), "Select PartID From AltGX"},
        {product::DeleteFromWorkList(10), "Delete From AltGX Where PartID = 10"},
    });
}

TEST(PriceListStatements, ChunksAndTheSecondPassTable) {
    pricelist::ListRow row;
    row.kind = U("A");
    row.partNO = U("12-34");
    row.partNew = U("12-34");
    row.fPartNew = U("1234");
    row.lKind = U("B");
    row.lAtNO = U("56");
    row.aKind = U("C");
    row.altNO = U("78");
    row.eName = U("BOLT");
    row.tName = U("สลัก");
    row.model = U("M1");
    row.import = U("Y");
    row.price = Amt("125");
    row.sale = Amt("0");
    // The chunk number names the table, so 3 gives PriceList_3. The check read adds PartNew and
    // FPartNew to the transfer columns. The second-pass insert follows the row's field order, with
    // a zero sale written as 0.
    CheckStatements({
        {pricelist::SelectChunkNumbers(), "Select Count From PriceList_Count Order By Count"},
        {pricelist::SelectChunkForTransfer(3),
         "Select Kind, PartNO, lKind, lAtNO, AKind, AltNO, EName, TName, Model, Import, Price, "
         "Sale From PriceList_3 Order By PartNO"},
        {pricelist::SelectChunkForTransfer(20),
         "Select Kind, PartNO, lKind, lAtNO, AKind, AltNO, EName, TName, Model, Import, Price, "
         "Sale From PriceList_20 Order By PartNO"},
        {pricelist::SelectChunkForCheck(3),
         "Select Kind, PartNO, PartNew, FPartNew, lKind, lAtNO, AKind, AltNO, EName, TName, "
         "Model, Import, Price, Sale From PriceList_3 Order By PartNO"},
        {pricelist::ClearSecondPass(), "Delete From PriceListAll"},
        {pricelist::InsertSecondPass(row),
         "Insert Into PriceListAll Values( 'A', '12-34', '12-34', '1234', 'B', '56', 'C', '78', "
         "'BOLT', 'สลัก', 'M1', 'Y', 125, 0 )"},
        {pricelist::SelectSecondPassReadBack(U("A"), U("12-34")),
         "Select PartNO From PriceListAll Where Kind = 'A' And PartNO = '12-34'"},
        {pricelist::SelectSecondPassReadBack(U(""), U("12-34")),
         "Select PartNO From PriceListAll Where PartNO = '12-34'"},
        {pricelist::SelectSecondPassPresence(),
         "Select PartNO, lAtNO, AltNO, EName, TName, Model, Price From PriceListAll"},
        {pricelist::SelectSecondPassRows(),
         "Select Kind, PartNO, EName, TName, Model, Import, Price, Sale From PriceListAll"},
    });
}

// ---------------------------------------------------------------------------------------------
// Every text a statement carries comes back whole, quotes included, as a bound value.

QStringList ValuesOf(const QString& sql) {
    // ShapeOf yields the literal values a statement carries, in the order they appear in its text.
    // Numbers come back as strings too ("9", "42"), which is why the expected lists compare as
    // QStringList.
    QStringList values;
    for (const QVariant& value : velthorn::sql::ShapeOf(sql).values)
        values << value.toString();
    return values;
}

// Each builder is given texts that hold a single quote, and parsing its statement must give those
// texts back whole, in text order. This holds only if the builder escapes the quote instead of
// ending the literal early.
TEST(StatementQuoting, TextsWithQuotesSurviveEveryBuilder) {
    const QString q = U("O'Neil");
    const QString k = U("A'");
    const QString n = U("12'34");
    product::StagedRow staged = SampleStaged();
    staged.kind = k;
    staged.partNO = n;
    staged.eName = q;
    pricelist::ListRow listRow;
    listRow.kind = k;
    listRow.partNO = n;
    listRow.tName = q;
    listRow.price = Amt("125");
    listRow.sale = Amt("99.5");
    // The series here is a quoted value in the pool and counter tables, not a table name, so it
    // may hold a quote.
    const QString series = U("Pt'a5");

    struct Case {
        QString sql;
        QStringList values;
    };
    // A field left unset in listRow comes back as an empty string, so the second-pass insert still
    // yields all fourteen values, with q in the TName position. The stored-price read with an
    // empty kind yields only the number.
    const std::vector<Case> cases = {
        {product::SelectBrandID(q), {q}},
        {product::SelectOldID(series), {series}},
        {product::SelectLastID(series), {series}},
        {product::DeleteOldID(series, 9), {series, U("9")}},
        {product::InsertLastID(series, 1), {series, U("1")}},
        {product::UpdateLastID(series, 42, 41), {U("42"), series, U("41")}},
        {product::SelectMatches(5, {k, true, n}), {k, n}},
        {product::SelectPartID(5, {k, false, n}), {k, n}},
        {product::SelectStoredPrices(5, kOne, {U(""), false, n}), {n}},
        {product::UpdateShared(U("MovementStock"), U("EName"), q, 7, 5), {q, U("7"), U("5")}},
        {product::InsertStaged(5, staged),
         {U("5"), n, k, U("56"), U("B"), U("78"), U("C"), q, U("สลัก"), U("M1, M2"), U("Y"),
          U("125"), U("99.5")}},
        {product::SelectStagedReadBack(5, k, n), {U("5"), k, n}},
        {product::DeleteStagedRow(5, k, n), {U("5"), k, n}},
        {product::InsertAltRow(5, 7, k, n, Amt("125")), {U("7"), k, n, U("125")}},
        {product::InsertAltRowWithSale(5, 7, k, n, Amt("125"), Amt("99.5")),
         {U("7"), U("1"), k, n, U("125"), U("99.5")}},
        {pricelist::InsertSecondPass(listRow),
         {k, n, U(""), U(""), U(""), U(""), U(""), U(""), U(""), q, U(""), U(""), U("125"),
          U("99.5")}},
        {pricelist::SelectSecondPassReadBack(k, n), {k, n}},
    };
    // SCOPED_TRACE prints the statement itself, so a failure shows both the text and the values
    // parsed from it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        EXPECT_EQ(ValuesOf(c.sql), c.values);
    }
}

// Besides checking that the series is quoted, this shows the escape used: the quote in Pt'a5 is
// written doubled inside the quotes.
TEST(StatementQuoting, IdentifierWritesQuoteTheSeries) {
    // The counter and pool writes carry the series between quotes, like the reads.
    EXPECT_TRUE(product::DeleteOldID(U("Pta5"), 9).contains(U("'Pta5'")));
    EXPECT_TRUE(product::InsertLastID(U("Pta5"), 1).contains(U("'Pta5'")));
    EXPECT_TRUE(product::UpdateLastID(U("Pta5"), 42, 41).contains(U("'Pta5'")));
    EXPECT_TRUE(product::UpdateLastID(U("Pt'a5"), 42, 41).contains(U("'Pt''a5'")));
}

}  // namespace
