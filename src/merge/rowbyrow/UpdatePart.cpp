// Merging one price-list part: every matching row of the brand's part table is updated, or the
// part is staged as a new one.
#include "base/Text.h"
#include "keys/FindNumbers.h"
#include "merge/ListRows.h"
#include "merge/Rules.h"
#include "merge/rowbyrow/RowByRow.h"
#include "schema/ProductStatements.h"
#include "schema/SqlValues.h"
#include "schema/TableNames.h"
#include "schema/Versions.h"
#include "sql/WorkArrays.h"

namespace velthorn::merge {

namespace {
// True when the text holds something besides blanks. For example, "   " gives false and " A1 "
// gives true.
bool Given(const QString& text) {
    return !TrimBlanks(text).isEmpty();
}
}  // namespace

// The read-back goes through the shared statements helper, using rsCheck as its record set, so
// rsData stays free for the caller.
void RowByRow::WriteAndReadBack(sql::Connection& connection, const std::function<void()>& write,
                                const std::function<QString()>& readBack,
                                const std::function<QString()>& what) {
    ctx_.statements.WriteAndReadBack(*ctx_.rsCheck, connection, write, readBack, what);
}

// Builds the lookup key from the trimmed kind and either the find number or the trimmed part
// number. When nothing matches, the part is staged for AddNewPart. Otherwise every matching row
// gets the version's found-part writes, and its prices are read back.
void RowByRow::UpdatePart(const QString& Kind, const QString& PartNO, const QString& lKind,
                          const QString& lAtNO, const QString& AKind, const QString& AltNO,
                          const QString& EName, const QString& TName, const QString& Model,
                          const QString& Import, schema::Currency Price, schema::Currency Sale) {
    namespace product = schema::product;
    using schema::Quote;
    const schema::VersionInfo& version = ctx_.Version();
    const int32_t b = ctx_.lngBrandID;
    sql::Connection& cnData = *ctx_.cnData;
    sql::Recordset& rsData = *ctx_.rsData;
    const bool byFind = version.searchByFindNumber();
    const product::PartKey key{TrimBlanks(Kind), byFind,
                               byFind ? keys::MakeFindNO(PartNO) : TrimBlanks(PartNO)};

    // Step 1 and 2: look the part up and note every match.
    OpenSql(rsData, cnData, product::SelectMatches(b, key));
    if (rsData.isEOF()) {
        rsData.Close();
        // Step 4: a new part, staged for AddNewPart; the write is read back.
        const product::StagedRow staged{Kind,  PartNO, lKind, lAtNO,  AKind, AltNO,
                                        EName, TName,  Model, Import, Price, Sale};
        WriteAndReadBack(
            cnData, [&] { ExecuteSql(cnData, product::InsertStaged(b, staged)); },
            [&] { return product::SelectStagedReadBack(b, TrimBlanks(Kind), PartNO); },
            [&] { return QStringLiteral("the staged part '%1' of table PriceList").arg(PartNO); });
        return;
    }
    // The matches overwrite the shared udtMatch array from index 0, and lngMatchCount holds how
    // many there are. A nested call or another procedure using the array would replace them.
    lngMatchCount = ReadRowsInto(rsData, udtMatch, 0, [](const sql::Recordset& rows) {
        return MatchEntry{rows.Field(QStringLiteral("UpRec")).int16(),
                          rows.Field(QStringLiteral("PartID")).int32(), QString()};
    });

    // What the list row gives each group of columns, and the value of each column.
    const auto given = [&](Written group) {
        switch (group) {
            case Written::ReplacementNumber:
                return Given(lAtNO);
            case Written::EnglishName:
                return Given(EName);
            case Written::ThaiName:
                return Given(TName);
            case Written::Model:
                return Given(Model);
            case Written::Import:
                return Given(Import);
            case Written::Prices:
                return true;
        }
        // Reached only for a value outside the listed groups, which is then treated as not given.
        return false;
    };
    QString thaiKey;  // made once, when a Thai name is written
    const auto value = [&](Value of) -> QString {
        switch (of) {
            case Value::ReplacementNumber:
                return lAtNO;
            case Value::EnglishName:
                return EName;
            case Value::EnglishFind:
                return FindText(EName, Model);
            case Value::ThaiName:
                return TName;
            case Value::ThaiFind:
                return FindText(TName, Model);
            case Value::ThaiKey:
                if (thaiKey.isNull()) thaiKey = keys::MakeThaiFind(TName);
                return thaiKey;
            case Value::Model:
                return Model;
            case Value::Import:
                return Import;
            // Prices have no text value; literal renders them as amounts instead.
            case Value::Price:
            case Value::Sale:
                break;
        }
        return QString();
    };
    // Renders a value for an SQL assignment: prices as amounts, everything else as quoted text.
    const auto literal = [&](Value of) {
        if (of == Value::Price) return schema::Amount(Price);
        if (of == Value::Sale) return schema::Amount(Sale);
        return Quote(value(of));
    };
    // The writes of a found part: Rules.h (the bulk engine's rendering: BulkTransfer.cpp).
    const std::vector<FoundPartWrite> writes = FoundPartWrites(version);

    // Step 3: each match in lookup order.
    const schema::PriceColumns prices = version.priceColumns();
    // Matches are written in lookup order. Each one is counted as updated, so a part with two
    // matching rows adds 2 to partsUpdated.
    for (int32_t entry = 0; entry < lngMatchCount; ++entry) {
        const MatchEntry& match = udtMatch[static_cast<size_t>(entry)];
        const int32_t id = match.PartID;
        // The whole entry is written again while its prices do not read back.
        const auto write = [&] {
            for (const FoundPartWrite& one : writes) {
                // Protected rows keep their texts and take the prices.
                if (one.group != Written::Prices && match.UpRec != 0) continue;
                // A group the list row leaves blank is skipped for every target, including the
                // shared tables.
                if (!given(one.group)) continue;
                // Shared-table and Spg targets use only the group's first column and value. Part
                // targets assign every column of the group.
                const QString& column = one.columns.front().first;
                const Value first = one.columns.front().second;
                switch (one.target) {
                    case Target::Part: {
                        product::Assignments set;
                        for (const auto& [name, of] : one.columns)
                            set.push_back({name, literal(of)});
                        ExecuteSql(cnData, product::UpdatePart(b, id, set));
                        break;
                    }
                    case Target::MovementStock:
                    case Target::PriceTable:
                    case Target::SaleTable:
                        // The shared tables get the raw text value, not the quoted literal,
                        // together with the target table's name.
                        ExecuteSql(cnData,
                                   product::UpdateShared(one.target == Target::MovementStock
                                                             ? QStringLiteral("MovementStock")
                                                         : one.target == Target::PriceTable
                                                             ? QStringLiteral("Price")
                                                             : QStringLiteral("Sale"),
                                                         column, value(first), id, b));
                        break;
                    case Target::Spg:
                        ExecuteSql(cnData, product::UpdateSpg(column, literal(first), b, id));
                        break;
                    case Target::AltPrices:
                        // The sale price is passed only when the version has an alternate sale
                        // column; otherwise a null pointer leaves it out.
                        ExecuteSql(cnData, product::UpdateAltPrices(
                                               b, id, Price, version.altSale() ? &Sale : nullptr));
                        break;
                }
            }
        };
        // The read-back compares the stored price columns of this PartID with Price and Sale. The
        // whole write lambda is repeated while they differ.
        WriteAndReadBack(
            cnData, write, [&] { return product::SelectPriceReadBack(b, id, prices, Price, Sale); },
            [&] {
                return QStringLiteral(
                           "the prices of part '%1' (PartID %2, Price %3, Sale %4) in "
                           "table %5")
                    .arg(PartNO)
                    .arg(id)
                    .arg(Price.toString(), Sale.toString(), schema::Pta(b));
            });
        ++ctx_.counts.partsUpdated;
        // Protected rows (UpRec not 0) are counted both here and in partsUpdated, even though only
        // their prices were written.
        if (match.UpRec != 0) ++ctx_.counts.protectedUpdated;
    }
}

}  // namespace velthorn::merge
