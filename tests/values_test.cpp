// Amounts as exact ten-thousandths, and how values are written into statement text.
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
// Amounts: exact ten-thousandths, written as plain decimal text.

struct AmountCase {
    // Input text as given to the parser.
    const char* text;
    // Expected value in ten-thousandths: "99.5" gives 99.5 × 10000 = 995000.
    int64_t units;
    // Expected output text: trailing zeros and a trailing point dropped, so "100.0000" is written
    // "100".
    const char* written;
};

// Each case parses exactly and writes back a canonical text. "-0" becomes 0 written "0". The two
// extreme cases show the whole int64 range is reachable, down to the last unit.
TEST(Currency, ParsesPlainDecimalTextExactly) {
    const std::vector<AmountCase> cases = {
        {"125", 1250000, "125"},
        {"99.5", 995000, "99.5"},
        {"99.50", 995000, "99.5"},
        {"0.0001", 1, "0.0001"},
        {"-0.0001", -1, "-0.0001"},
        {"-3.25", -32500, "-3.25"},
        {"100.0000", 1000000, "100"},
        {"100", 1000000, "100"},
        {"0", 0, "0"},
        {"-0", 0, "0"},
        {"0.5", 5000, "0.5"},
        {"12.345", 123450, "12.345"},
        {"1234567.89", 12345678900, "1234567.89"},
        {"1.000000", 10000, "1"},  // zeros beyond the fourth decimal are harmless
        {"922337203685477.5807", std::numeric_limits<int64_t>::max(), "922337203685477.5807"},
        {"-922337203685477.5808", std::numeric_limits<int64_t>::min(), "-922337203685477.5808"},
    };
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Currency amount = Amt(c.text);
        EXPECT_EQ(amount.units(), c.units);
        EXPECT_EQ(amount.toString(), QString::fromLatin1(c.written));
    }
}

// Comparison is by value in units, not by text, so "100.0000" equals "100" and equals an amount
// built from units.
TEST(Currency, EqualAmountsCompareEqualWhateverTheirNotation) {
    EXPECT_TRUE(Amt("100.0000") == Amt("100"));
    EXPECT_FALSE(Amt("100.0000") != Amt("100"));
    EXPECT_TRUE(Amt("100") != Amt("100.0001"));
    EXPECT_FALSE(Amt("100") == Amt("100.0001"));
    EXPECT_TRUE(Amt("99.5") == Currency::FromUnits(995000));
}

// Rejected: a non-zero fifth decimal ("1.00001", while "1.000000" is accepted), one unit beyond
// either int64 end, empty text, a lone sign or point, grouping marks, blanks, two points, an
// exponent and stray letters. Each throws VelthornError.
TEST(Currency, RejectsTextThatIsNoExactAmount) {
    for (const char* text : {"1.00001", "0.12345", "-3.25001", "922337203685477.5808",
                             "922337203685478", "-922337203685477.5809", "99999999999999999999", "",
                             "-", "abc", "1,000", "1 000", "12.5.1", "1e3", "12a", "."}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Currency::Parse(QString::fromLatin1(text)), VelthornError);
    }
}

// German number formatting uses a comma for the decimal point and a point for grouping, so a
// locale-following writer would differ here. The default is restored at the end; failed EXPECTs do
// not stop the test before that.
TEST(Currency, WritesNoTrailingZerosNoGroupingAndAPoint) {
    // The amount text does not follow the default locale.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Units over 10000: 12345675000 gives 1234567.5; 5 gives 0.0005; 100010 gives 10.001.
    const std::vector<std::pair<int64_t, const char*>> cases = {
        {12345678900000, "1234567890"},
        {12345675000, "1234567.5"},
        {5, "0.0005"},
        {-50000, "-5"},
        {10, "0.001"},
        {1000, "0.1"},
        {100010, "10.001"},
    };
    for (const auto& [units, written] : cases) {
        SCOPED_TRACE(written);
        EXPECT_EQ(Currency::FromUnits(units).toString(), QString::fromLatin1(written));
        // schema::Amount writes the same text as toString for every case.
        EXPECT_EQ(schema::Amount(Currency::FromUnits(units)), QString::fromLatin1(written));
    }
    QLocale::setDefault(previous);
}

struct VariantAmountCase {
    QVariant value;
    int64_t units;
    const char* note;
};

// Doubles go to the nearest ten-thousandth: 1.23456 is 12345.6 units, rounded to 12346. 0.1 and
// 19.99 have no exact binary form yet land on 1000 and 199900. Integers are scaled by 10000, and
// text is trimmed before parsing.
TEST(Currency, FromVariantTakesDoublesIntegersAndText) {
    const std::vector<VariantAmountCase> cases = {
        {QVariant(99.5), 995000, "double"},
        {QVariant(0.1), 1000, "double without an exact binary form"},
        {QVariant(19.99), 199900, "double just below its decimal value"},
        {QVariant(-3.25), -32500, "negative double"},
        {QVariant(1.23456), 12346, "double rounded to the nearest ten-thousandth"},
        {QVariant(125), 1250000, "int"},
        {QVariant(qlonglong(-7)), -70000, "long long"},
        {QVariant(0), 0, "zero"},
        {QVariant(QStringLiteral("99.50")), 995000, "text"},
        {QVariant(QStringLiteral("100.0000")), 1000000, "text with zero decimals"},
        {QVariant(QStringLiteral(" 12.5 ")), 125000, "text with blanks around it"},
    };
    for (const VariantAmountCase& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(Currency::FromVariant(c.value).units(), c.units);
    }
}

// Null variants, typed or not, non-numeric text and values beyond range throw. The int64 maximum
// as an integer overflows once scaled by 10000.
TEST(Currency, FromVariantRaisesOnNullNonNumbersAndOutOfRange) {
    const std::vector<QVariant> values = {
        QVariant(),
        QVariant(QMetaType::fromType<double>()),
        QVariant(QMetaType::fromType<QString>()),
        QVariant(QStringLiteral("abc")),
        QVariant(QStringLiteral("922337203685478")),
        QVariant(1e20),
        QVariant(-1e20),
        QVariant(qlonglong(std::numeric_limits<int64_t>::max())),
    };
    for (const QVariant& value : values) {
        SCOPED_TRACE(value.toString().toStdString());
        EXPECT_THROW(Currency::FromVariant(value), VelthornError);
    }
}

// ---------------------------------------------------------------------------------------------
// Value notation in statements.

TEST(SqlValues, QuoteDoublesQuotesAndKeepsEverythingElse) {
    // Quote wraps the text in single quotes and doubles each single quote inside; double quotes,
    // blanks, dashes, slashes and Thai letters pass unchanged.
    const std::vector<std::pair<QString, QString>> cases = {
        {U("abc"), U("'abc'")},        {U(""), U("''")},
        {U("O'Neil"), U("'O''Neil'")}, {U("'"), U("''''")},
        {U("''"), U("''''''")},        {U("a'b'c"), U("'a''b''c'")},
        {U("กข'ค"), U("'กข''ค'")},     {U("a\"b"), U("'a\"b'")},
        {U(" a "), U("' a '")},        {U("12-34 5/6"), U("'12-34 5/6'")},
    };
    for (const auto& [text, quoted] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(schema::Quote(text), quoted);
    }
}

// Num writes plain decimal integers. YesNo writes True/False for the file dialect and 1/0 for the
// server dialect.
TEST(SqlValues, NumbersAndYesNoPerDialect) {
    EXPECT_EQ(schema::Num(0), U("0"));
    EXPECT_EQ(schema::Num(-5), U("-5"));
    EXPECT_EQ(schema::Num(2147483647), U("2147483647"));
    EXPECT_EQ(schema::Num(1234567), U("1234567"));

    EXPECT_EQ(schema::YesNo(true, Dialect::SqliteFile()), U("True"));
    EXPECT_EQ(schema::YesNo(false, Dialect::SqliteFile()), U("False"));
    EXPECT_EQ(schema::YesNo(true, Dialect::Server()), U("1"));
    EXPECT_EQ(schema::YesNo(false, Dialect::Server()), U("0"));
}

TEST(Currency, DriverTextOfAFloatIsTakenAsTheNumberItIs) {
    // Drivers may write a float column's value in full or with an exponent.
    EXPECT_EQ(Currency::FromVariant(QVariant(QString("33.299999999999997"))).units(), 333000);
    EXPECT_EQ(Currency::FromVariant(QVariant(QString("1.5e3"))).units(), 15000000);
    EXPECT_EQ(Currency::FromVariant(QVariant(QString("99.5000"))).units(), 995000);
    // As any conversion to the currency type: to the nearest ten-thousandth.
    EXPECT_EQ(Currency::FromVariant(QVariant(QString("1.00001"))).units(), 10000);
    EXPECT_EQ(Currency::FromVariant(QVariant(QString("1.00006"))).units(), 10001);
    // A decimal comma is not read as a point, and 1e30 is beyond the int64 range of units.
    EXPECT_THROW(Currency::FromVariant(QVariant(QString("12,50"))), VelthornError);
    EXPECT_THROW(Currency::FromVariant(QVariant(QString("1e30"))), VelthornError);
}

}  // namespace
