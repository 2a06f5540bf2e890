// Merging one price-list part: every matching row of the brand's part table is updated, or the
// part is staged as a new one.
#include "base/Text.h"
#include "form/WorkArrays.h"
#include "form/frmCorvatel.h"
#include "keys/FindNumbers.h"
#include "merge/ListRows.h"
#include "schema/ProductStatements.h"
#include "schema/SqlValues.h"
#include "schema/TableNames.h"
#include "schema/Versions.h"

namespace velthorn {

namespace {
// Counts a field as given only when something is left after trimming blanks. A blank or all-blank
// field leaves the stored column as it is.
bool Given(const QString& text) {
    return !TrimBlanks(text).isEmpty();
}
}  // namespace

// Looks the part up by kind and number. With no match it stages one new row and returns. Otherwise
// it rewrites every matching row: all descriptive columns for a row whose UpRec is 0, and only the
// prices for any other row.
void frmCorvatel::UpdatePart(const QString& Kind, const QString& PartNO, const QString& lKind,
                             const QString& lAtNO, const QString& AKind, const QString& AltNO,
                             const QString& EName, const QString& TName, const QString& Model,
                             const QString& Import, schema::Currency Price, schema::Currency Sale) {
    namespace product = schema::product;
    using schema::Quote;
    const schema::VersionInfo& version = Version();
    const int32_t b = lngBrandID;
    const bool byFind = version.searchByFindNumber();
    // Where the version searches by find number, the list's number goes through MakeFindNO so that
    // it compares with stored find numbers. Otherwise it is only trimmed. Kind is trimmed in both
    // cases.
    const product::PartKey key{TrimBlanks(Kind), byFind,
                               byFind ? keys::MakeFindNO(PartNO) : TrimBlanks(PartNO)};

    // Step 1 and 2: look the part up and note every match.
    OpenSql(*rsData, *cnData, product::SelectMatches(b, key));
    // The lookup recordset is closed before the staging insert runs on the same connection.
    if (rsData->isEOF()) {
        rsData->Close();
        // Step 4: a new part, staged for AddNewPart; the write is read back.
        const product::StagedRow staged{Kind,  PartNO, lKind, lAtNO,  AKind, AltNO,
                                        EName, TName,  Model, Import, Price, Sale};
        // The insert is checked by reading the staged row back by trimmed kind and untrimmed
        // PartNO. The last lambda gives the text naming that row.
        WriteAndReadBack(
            *cnData, [&] { ExecuteSql(*cnData, product::InsertStaged(b, staged)); },
            [&] { return product::SelectStagedReadBack(b, TrimBlanks(Kind), PartNO); },
            [&] { return QStringLiteral("the staged part '%1' of table PriceList").arg(PartNO); });
        return;
    }
    // The match count is the number of rows copied into udtMatch from index 0. Each entry keeps
    // UpRec and PartID, and its text member is left empty.
    lngMatchCount = ReadRowsInto(*rsData, udtMatch, 0, [](const sql::Recordset& rows) {
        return MatchEntry{rows.Field(QStringLiteral("UpRec")).int16(),
                          rows.Field(QStringLiteral("PartID")).int32(), QString()};
    });

    // Step 3: each match in lookup order.
    const bool findTexts = version.findTexts();
    const schema::PriceColumns prices = version.priceColumns();
    // Stays null until the first match that writes a Thai name. Every match gets the same TName,
    // so one key serves them all.
    QString thaiKey;  // made once, when a Thai name is written
    for (int32_t entry = 0; entry < lngMatchCount; ++entry) {
        const MatchEntry& match = udtMatch[static_cast<size_t>(entry)];
        const int32_t id = match.PartID;
        // The whole entry is written again while its prices do not read back.
        const auto write = [&] {
            // A nonzero UpRec marks a protected row. It skips every descriptive column, and only
            // the price writes below it run.
            if (match.UpRec == 0) {
                if (Given(lAtNO)) {
                    ExecuteSql(*cnData, product::UpdatePart(b, id, {{"lAtNO", Quote(lAtNO)}}));
                }
                // With find texts, each name gets a search text built from the name and Model.
                // Without them, only the Thai name gets a key (IndTName), and the English name
                // gets none.
                if (findTexts) {
                    if (Given(EName)) {
                        ExecuteSql(*cnData, product::UpdatePart(
                                                b, id,
                                                {{"EFind", Quote(merge::FindText(EName, Model))},
                                                 {"EName", Quote(EName)}}));
                    }
                    if (Given(TName)) {
                        ExecuteSql(*cnData, product::UpdatePart(
                                                b, id,
                                                {{"TFind", Quote(merge::FindText(TName, Model))},
                                                 {"TName", Quote(TName)}}));
                    }
                } else {
                    if (Given(EName)) {
                        ExecuteSql(*cnData, product::UpdatePart(b, id, {{"EName", Quote(EName)}}));
                    }
                    if (Given(TName)) {
                        if (thaiKey.isNull()) thaiKey = keys::MakeThaiFind(TName);
                        ExecuteSql(*cnData, product::UpdatePart(b, id,
                                                                {{"IndTName", Quote(thaiKey)},
                                                                 {"TName", Quote(TName)}}));
                    }
                }
                // Names are copied into the rows that share the PartID in MovementStock and the
                // spg table. Only the Thai name also goes into Price and Sale.
                if (Given(EName)) {
                    ExecuteSql(*cnData,
                               product::UpdateShared("MovementStock", "EName", EName, id, b));
                    ExecuteSql(*cnData, product::UpdateSpg("EName", Quote(EName), b, id));
                }
                if (Given(TName)) {
                    ExecuteSql(*cnData,
                               product::UpdateShared("MovementStock", "TName", TName, id, b));
                    ExecuteSql(*cnData, product::UpdateSpg("TName", Quote(TName), b, id));
                    ExecuteSql(*cnData, product::UpdateShared("Price", "TName", TName, id, b));
                    ExecuteSql(*cnData, product::UpdateShared("Sale", "TName", TName, id, b));
                }
                // Model is written to the part row and to the same four shared tables as the Thai
                // name.
                if (Given(Model)) {
                    ExecuteSql(*cnData, product::UpdatePart(b, id, {{"Model", Quote(Model)}}));
                    ExecuteSql(*cnData,
                               product::UpdateShared("MovementStock", "Model", Model, id, b));
                    ExecuteSql(*cnData, product::UpdateSpg("Model", Quote(Model), b, id));
                    ExecuteSql(*cnData, product::UpdateShared("Price", "Model", Model, id, b));
                    ExecuteSql(*cnData, product::UpdateShared("Sale", "Model", Model, id, b));
                }
                if (Given(Import)) {
                    ExecuteSql(*cnData, product::UpdatePart(b, id, {{"Import", Quote(Import)}}));
                }
            }
            // Prices, protected or not.
            ExecuteSql(*cnData, product::UpdatePart(b, id,
                                                    {{prices.price, schema::Amount(Price)},
                                                     {prices.sale, schema::Amount(Sale)}}));
            // Without an alternate sale column, a null sale pointer is passed, so only the price
            // reaches the alternate prices.
            ExecuteSql(*cnData,
                       product::UpdateAltPrices(b, id, Price, version.altSale() ? &Sale : nullptr));
            ExecuteSql(*cnData, product::UpdateSpg("Price", schema::Amount(Price), b, id));
        };
        // The read-back compares the stored price and sale columns with Price and Sale. The
        // message names the part, PartID, both amounts and the brand's part table.
        WriteAndReadBack(
            *cnData, write,
            [&] { return product::SelectPriceReadBack(b, id, prices, Price, Sale); },
            [&] {
                return QStringLiteral(
                           "the prices of part '%1' (PartID %2, Price %3, Sale %4) in "
                           "table %5")
                    .arg(PartNO)
                    .arg(id)
                    .arg(Price.toString(), Sale.toString(), schema::Pta(b));
            });
        // Counts each matching row, not each list part. A part found in three rows adds 3, and
        // protected rows are also counted apart.
        ++summary_.partsUpdated;
        if (match.UpRec != 0) ++summary_.protectedUpdated;
    }
}

}  // namespace velthorn
