// The table definitions that make demo and test databases, per version.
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
// Table definitions: the part table carries each column where its layout writes it.

TEST(TableDefs, PartTableHasAColumnPerValueWithNamedColumnsInPlace) {
    // For every expected layout, brand 5 gives a part table named Pta5 with exactly the layout's
    // number of columns.
    for (const LayoutCase& c : ExpectedLayouts()) {
        SCOPED_TRACE(c.name);
        const schema::TableDef table = schema::PartTable(c.layout, 5);
        EXPECT_EQ(table.name, U("Pta5"));
        ASSERT_EQ(static_cast<int>(table.columns.size()), c.count);

        // Case positions count from 1: position 3 is columns[2], and indexOf returns 2 for it.
        auto nameAt = [&table](int position) { return table.columns[position - 1].name; };
        auto expectColumn = [&](int position, const char* name) {
            // Position 0 means the layout has no such column, and nothing is checked for it.
            if (position == 0) return;
            SCOPED_TRACE(name);
            EXPECT_EQ(nameAt(position), U(name));
            EXPECT_EQ(table.indexOf(U(name)), position - 1);
        };
        expectColumn(c.id, "PartID");
        expectColumn(c.kind, "Kind");
        expectColumn(c.find, "FPartNO");
        expectColumn(c.number, "PartNO");
        expectColumn(c.rNumber, "lAtNO");
        expectColumn(c.eName, "EName");
        expectColumn(c.tKey, "IndTName");
        expectColumn(c.eFind, "EFind");
        expectColumn(c.tFind, "TFind");
        expectColumn(c.tName, "TName");
        expectColumn(c.model, "Model");
        expectColumn(c.import, "Import");
        expectColumn(c.brand, "BrandID");
        // Only P45 names the columns at its price and sale positions Price1 and Sale1; every other
        // layout must not have those names at all.
        const bool priceOne = c.layout == Layout::P45;
        expectColumn(c.price, priceOne ? "Price1" : "Price");
        expectColumn(c.sale, priceOne ? "Sale1" : "Sale");
        if (!priceOne) {
            EXPECT_EQ(table.indexOf(U("Price1")), -1);
            EXPECT_EQ(table.indexOf(U("Sale1")), -1);
        }
        // P52 and P64 carry EFind and TFind but no IndTName; every other layout carries neither
        // find column.
        if (c.layout != Layout::P52 && c.layout != Layout::P64) {
            EXPECT_EQ(table.indexOf(U("EFind")), -1);
            EXPECT_EQ(table.indexOf(U("TFind")), -1);
        } else {
            EXPECT_EQ(table.indexOf(U("IndTName")), -1);
        }

        // A second copy of the number is a text column of its own.
        if (c.number2 > 0) {
            EXPECT_NE(nameAt(c.number2), U("PartNO"));
            EXPECT_EQ(table.columns[c.number2 - 1].type, ColumnType::Text);
        }

        // The protection flag exists and new rows write 0 into it.
        const int upRec = table.indexOf(U("UpRec"));
        ASSERT_GE(upRec, 0);
        EXPECT_EQ(Render(c.layout, SampleRow(SlotRole::Own))[upRec], U("0"));
        for (SlotRole role : {SlotRole::Replacement, SlotRole::Alternate}) {
            EXPECT_EQ(Render(c.layout, SampleRow(role))[upRec], U("0"));
        }
    }
}

// Rendered values are SQL literals, so their form shows the column type each needs: a leading
// quote needs Text, True or False needs YesNo, the price and sale positions need Amount, and any
// other unquoted value must not sit in a Text column.
TEST(TableDefs, PartTableColumnTypesFitTheValuesWritten) {
    for (const LayoutCase& c : ExpectedLayouts()) {
        SCOPED_TRACE(c.name);
        const schema::TableDef table = schema::PartTable(c.layout, 12);
        EXPECT_EQ(table.name, U("Pta12"));
        const std::vector<QString> values = Render(c.layout, SampleRow(SlotRole::Own));
        // Render gives one value per column, so index i in both refers to the same column.
        ASSERT_EQ(table.columns.size(), values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            SCOPED_TRACE(i + 1);
            const ColumnType type = table.columns[i].type;
            const int position = static_cast<int>(i) + 1;
            if (values[i].startsWith(u'\'')) {
                EXPECT_EQ(type, ColumnType::Text);
            } else if (values[i] == U("True") || values[i] == U("False")) {
                EXPECT_EQ(type, ColumnType::YesNo);
            } else if (position == c.price || position == c.sale) {
                EXPECT_EQ(type, ColumnType::Amount);
            } else {
                EXPECT_NE(type, ColumnType::Text);
            }
        }
    }
}

// For P45, PartNO is at index 4 and its second copy at index 8 as Text; Price1 and Sale1 sit at 16
// and 20 as Amount columns.
TEST(TableDefs, P45KeepsPriceAndSaleBesidePrice1AndSale1) {
    const schema::TableDef table = schema::PartTable(Layout::P45, 5);
    EXPECT_EQ(table.indexOf(U("PartNO")), 4);
    EXPECT_EQ(table.columns[8].type, ColumnType::Text);  // the number's second copy
    EXPECT_EQ(table.indexOf(U("Price1")), 16);
    EXPECT_EQ(table.indexOf(U("Sale1")), 20);
    EXPECT_EQ(table.columns[16].type, ColumnType::Amount);
    EXPECT_EQ(table.columns[20].type, ColumnType::Amount);
}

// Each case gives the alternate table's column count and the indexes of APrice and ASale, with -1
// meaning absent: V.31 and P.45 have 4 columns with APrice at 3 and no ASale, while P.49 has 6
// with ASale at 5.
TEST(TableDefs, AlternateGroupAndFactoryTablesByPosition) {
    struct Case {
        const char* version;
        int altColumns;
        int aPrice;
        int aSale;
    };
    for (const Case& c :
         {Case{"V.31", 4, 3, -1}, Case{"P.49 (Bar)", 6, 4, 5}, Case{"P.45 (Bar)", 4, 3, -1}}) {
        SCOPED_TRACE(c.version);
        // Keyed by name, the map lets count check that each table is present; emplace keeps the
        // first table of any repeated name.
        std::map<QString, schema::TableDef> tables;
        for (const schema::TableDef& table : schema::BrandTables(U(c.version), 7)) {
            tables.emplace(table.name, table);
        }
        ASSERT_EQ(tables.count(U("Pta7")), 1u);
        ASSERT_EQ(tables.count(U("Alt7")), 1u);
        ASSERT_EQ(tables.count(U("AltG7")), 1u);
        ASSERT_EQ(tables.count(U("FacD7")), 1u);

        const schema::TableDef& alt = tables.at(U("Alt7"));
        EXPECT_EQ(static_cast<int>(alt.columns.size()), c.altColumns);
        EXPECT_EQ(alt.indexOf(U("AltID")), 0);
        EXPECT_EQ(alt.indexOf(U("APrice")), c.aPrice);
        EXPECT_EQ(alt.indexOf(U("ASale")), c.aSale);

        // AltG7 and FacD7 are both three-column tables with PartID at index 1 and the other
        // identifier at index 2.
        const schema::TableDef& altG = tables.at(U("AltG7"));
        ASSERT_EQ(altG.columns.size(), 3u);
        EXPECT_EQ(altG.indexOf(U("PartID")), 1);
        EXPECT_EQ(altG.indexOf(U("AltID")), 2);

        const schema::TableDef& facD = tables.at(U("FacD7"));
        ASSERT_EQ(facD.columns.size(), 3u);
        EXPECT_EQ(facD.indexOf(U("PartID")), 1);
        EXPECT_EQ(facD.indexOf(U("FacID")), 2);
    }
}

// The staging table among the V.31 product tables is found by its name, PriceList, and its
// thirteen columns are checked in order, not only by name.
TEST(TableDefs, StagingAndListTablesInTheirPositionalOrder) {
    const std::vector<schema::TableDef> tables = schema::ProductTables(U("V.31"), 5);
    const schema::TableDef* staging = nullptr;
    for (const schema::TableDef& table : tables) {
        if (table.name == U("PriceList")) staging = &table;
    }
    ASSERT_NE(staging, nullptr);
    const QStringList stagingColumns = {
        U("BrandID"), U("PartNO"), U("Kind"),  U("lAtNO"),  U("lKind"), U("AltNO"), U("AKind"),
        U("EName"),   U("TName"),  U("Model"), U("Import"), U("Price"), U("Sale")};
    ASSERT_EQ(staging->columns.size(), static_cast<size_t>(stagingColumns.size()));
    for (qsizetype i = 0; i < stagingColumns.size(); ++i) {
        EXPECT_EQ(staging->columns[i].name, stagingColumns[i]);
    }

    const QStringList listColumns = {
        U("Kind"),  U("PartNO"), U("PartNew"), U("FPartNew"), U("lKind"),  U("lAtNO"), U("AKind"),
        U("AltNO"), U("EName"),  U("TName"),   U("Model"),    U("Import"), U("Price"), U("Sale")};
    // ListTable keeps whatever name it is given and builds the same fourteen columns in the same
    // order for both names.
    for (const QString& name : {U("PriceList_3"), U("PriceListAll")}) {
        SCOPED_TRACE(name.toStdString());
        const schema::TableDef list = schema::ListTable(name);
        EXPECT_EQ(list.name, name);
        ASSERT_EQ(list.columns.size(), static_cast<size_t>(listColumns.size()));
        for (qsizetype i = 0; i < listColumns.size(); ++i) {
            EXPECT_EQ(list.columns[i].name, listColumns[i]);
        }
    }
}

}  // namespace
