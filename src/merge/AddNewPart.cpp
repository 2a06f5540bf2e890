// Adding the staged parts: one transaction per staged row, with the record layout of the schema
// version. The sixteen AddNewPart... entry points hand their layout to one routine.
#include "base/Error.h"
#include "base/Text.h"
#include "form/Texts.h"
#include "form/frmCorvatel.h"
#include "keys/BrandRules.h"
#include "keys/FindNumbers.h"
#include "keys/mduDate.h"
#include "merge/ListRows.h"
#include "schema/PartRows.h"
#include "schema/ProductStatements.h"
#include "schema/TableNames.h"
#include "schema/Versions.h"
#include "sql/TransactionGuard.h"

namespace velthorn {

using schema::Layout;

// Each layout's entry point only passes its Layout on to AddNewPartWithLayout; AddNewPart ignores
// the returned 0.
int frmCorvatel::AddNewPartV31(int16_t n) {
    return AddNewPartWithLayout(Layout::V31, n);
}
int frmCorvatel::AddNewPartV33(int16_t n) {
    return AddNewPartWithLayout(Layout::V33, n);
}
int frmCorvatel::AddNewPartV34(int16_t n) {
    return AddNewPartWithLayout(Layout::V34, n);
}
int frmCorvatel::AddNewPartV42(int16_t n) {
    return AddNewPartWithLayout(Layout::V42, n);
}
int frmCorvatel::AddNewPartV43(int16_t n) {
    return AddNewPartWithLayout(Layout::V43, n);
}
int frmCorvatel::AddNewPartV45(int16_t n) {
    return AddNewPartWithLayout(Layout::V45, n);
}
int frmCorvatel::AddNewPartV46(int16_t n) {
    return AddNewPartWithLayout(Layout::V46, n);
}
int frmCorvatel::AddNewPartP43(int16_t n) {
    return AddNewPartWithLayout(Layout::P43, n);
}
int frmCorvatel::AddNewPartP44(int16_t n) {
    return AddNewPartWithLayout(Layout::P44, n);
}
int frmCorvatel::AddNewPartP45(int16_t n) {
    return AddNewPartWithLayout(Layout::P45, n);
}
int frmCorvatel::AddNewPartP46(int16_t n) {
    return AddNewPartWithLayout(Layout::P46, n);
}
int frmCorvatel::AddNewPartP48(int16_t n) {
    return AddNewPartWithLayout(Layout::P48, n);
}
int frmCorvatel::AddNewPartP49(int16_t n) {
    return AddNewPartWithLayout(Layout::P49, n);
}
int frmCorvatel::AddNewPartP52(int16_t n) {
    return AddNewPartWithLayout(Layout::P52, n);
}
int frmCorvatel::AddNewPartP61(int16_t n) {
    return AddNewPartWithLayout(Layout::P61, n);
}
int frmCorvatel::AddNewPartP64(int16_t n) {
    return AddNewPartWithLayout(Layout::P64, n);
}

// Adds the staged parts with the layout of strVersion. An unknown version adds nothing, but the
// placeholder repair below still runs, with the sale column off.
int frmCorvatel::AddNewPart(int16_t n) {
    namespace product = schema::product;
    const schema::VersionInfo* version = schema::FindVersion(strVersion);
    if (version) {
        switch (version->layout) {
            case Layout::V31:
                AddNewPartV31(n);
                break;
            case Layout::V33:
                AddNewPartV33(n);
                break;
            case Layout::V34:
                AddNewPartV34(n);
                break;
            case Layout::V42:
                AddNewPartV42(n);
                break;
            case Layout::V43:
                AddNewPartV43(n);
                break;
            case Layout::V45:
                AddNewPartV45(n);
                break;
            case Layout::V46:
                AddNewPartV46(n);
                break;
            case Layout::P43:
                AddNewPartP43(n);
                break;
            case Layout::P44:
                AddNewPartP44(n);
                break;
            case Layout::P45:
                AddNewPartP45(n);
                break;
            case Layout::P46:
                AddNewPartP46(n);
                break;
            case Layout::P48:
                AddNewPartP48(n);
                break;
            case Layout::P49:
                AddNewPartP49(n);
                break;
            case Layout::P52:
                AddNewPartP52(n);
                break;
            case Layout::P61:
                AddNewPartP61(n);
                break;
            case Layout::P64:
                AddNewPartP64(n);
                break;
        }
    }
    // Placeholder repair: no group row for part 0, exactly one alternate-price row 0.
    ExecuteSql(*cnData, product::DeleteGroupRows(lngBrandID, 0));
    // The old placeholder is deleted before the new one is inserted, so repeated runs keep exactly
    // one row.
    ExecuteSql(*cnData, product::DeleteAltPlaceholder(lngBrandID));
    ExecuteSql(*cnData, product::InsertAltPlaceholder(lngBrandID, version && version->altSale()));
    return 0;
}

namespace {

// One staged row as read (texts trimmed, amounts exact), with its number and kind code also as
// stored, for a row that other software wrote with blanks around them.
struct Staged : schema::pricelist::ListRow {
    // The kind code and number exactly as the record set returned them, untrimmed; they are used
    // only when the trimmed pair deletes nothing.
    QString storedKind, storedPartNO;
};

Staged ReadStaged(const sql::Recordset& rows) {
    Staged staged;
    // Fills the ListRow base of staged from ReadListRow's result; the two stored fields are set
    // just after.
    static_cast<schema::pricelist::ListRow&>(staged) =
        merge::ReadListRow(rows, merge::ListColumns::Transfer, QStringLiteral("PriceList"));
    staged.storedKind = rows.Field(QStringLiteral("Kind")).raw().toString();
    staged.storedPartNO = rows.Field(QStringLiteral("PartNO")).raw().toString();
    return staged;
}

// For example, kind "A" and number "123" give "A-123"; an empty kind gives "123" alone.
QString FullNumber(const QString& kind, const QString& number) {
    return kind.isEmpty() ? number : kind + QStringLiteral("-") + number;
}

}  // namespace

// Moves every staged row of brand b into the product tables, one committed transaction per row,
// and returns 0 once no staged row is left. A thrown error leaves the loop before Commit, so that
// row's part rows, group rows and staged-row delete are not committed here.
int frmCorvatel::AddNewPartWithLayout(Layout layout, int16_t n) {
    namespace product = schema::product;
    const schema::LayoutInfo& info = schema::GetLayout(layout);
    const int32_t b = lngBrandID;

    RenewDataConnection();
    // Only V46 stores a stamp: today as day/month/year text, packed by DateTextToLong into a
    // year-month-day number. Every other layout stores 0.
    const int32_t stamp =
        layout == Layout::V46 ? mduDate::DateTextToLong(mduDate::ThaiDateText(today())) : 0;

    int32_t counter = 0;
    // The total is counted once, before the loop, and only for the percentage shown; rows staged
    // later are not counted.
    OpenSql(*rsList, *cnData, product::SelectStagedNumbers(b));
    const int32_t total = rsList->RecordCount();
    rsList->Close();

    const QString stage = texts::kAddingNew + strBrand + QStringLiteral("_") + QString::number(n) +
                          QStringLiteral("  ");
    for (;;) {
        // Staged rows are consumed one per transaction: the first row of the query, again and
        // again, until the brand has none left.
        OpenSql(*rsList, *cnData, product::SelectStagedRows(b));
        if (rsList->isEOF()) {
            rsList->Close();
            return 0;
        }
        const Staged row = ReadStaged(*rsList);
        rsList->Close();

        schema::PartRowValues values;
        values.eName = row.eName;
        // An empty Thai name falls back to the English name, so the find texts and the Thai key
        // are never built from empty text.
        values.tName = row.tName.isEmpty() ? row.eName : row.tName;
        if (info.findTexts) {
            values.eFind = merge::NewPartFindText(row.eName, row.model);
            values.tFind = merge::NewPartFindText(values.tName, row.model);
        } else {
            // MakeThaiFind throws for a name longer than kThaiFindMaxLength; this happens before
            // the transaction opens.
            values.tKey = keys::MakeThaiFind(values.tName);
        }
        values.rKind = row.lKind;
        values.rNumber = row.lAtNO;
        values.model = row.model;
        values.import = row.import;
        values.price = row.price;
        values.sale = row.sale;
        values.brandId = b;
        values.stamp = stamp;

        // DoEvents keeps the window responsive between rows, and the counter drives the progress
        // shown in txtQTY.
        view_.DoEvents();
        ++counter;
        view_.SetText(Control::txtQTY,
                      stage + QString::number(merge::Percent(counter, total)) + texts::kPercent);
        view_.SetText(Control::txtPartNO, merge::PartLine(row.kind, row.partNO, values.tName,
                                                          row.model, QStringLiteral("   ")));

        sql::TransactionGuard transaction(*cnData);
        // Finds the slot's part, or inserts it: the part row and its alternate-price row.
        const auto resolve = [&](schema::SlotRole role, const QString& kind,
                                 const QString& number) -> int32_t {
            product::PartKey key{kind, false, number};
            // Layouts that search by find number look the part up by its compacted number. The
            // kind is kept in the key only for the Own slot, so a replacement or alternate is
            // matched by number alone.
            if (info.searchByFindNumber) {
                key = {role == schema::SlotRole::Own ? kind : QString(), true,
                       keys::MakeFindNO(number)};
            }
            OpenSql(*rsData, *cnData, product::SelectPartID(b, key));
            if (!rsData->isEOF()) {
                const int32_t found = rsData->Field(QStringLiteral("PartID")).int32();
                rsData->Close();
                return found;
            }
            rsData->Close();
            const QString series = schema::PartSeries(b);
            // Identifiers come from the brand's part series, and NextID returns 0 when it could
            // not allocate one.
            const int32_t id = NextID(series);
            if (id == 0) {
                // A part row never gets identifier 0: the row is rolled back instead.
                throw VelthornError(QStringLiteral("no identifier could be allocated in the "
                                                   "series %1 for part '%2': %3")
                                        .arg(series, FullNumber(kind, number), nextIdFailure()));
            }
            values.role = role;
            values.id = id;
            values.kind = kind;
            values.number = number;
            // compactFind layouts store MakeFindNO's compacted number. Other layouts store the
            // brand rule's find number, which is empty for brands without a rule.
            values.find = info.compactFind ? keys::MakeFindNO(number)
                                           : keys::MakeBrandFindNO(strBrand, number, strVersion);
            values.full = FullNumber(kind, number);
            ExecuteSql(*cnData, product::InsertPartRow(
                                    b, schema::RenderPartRow(info, values, cnData->dialect())));
            ExecuteSql(*cnData,
                       info.altSale
                           ? product::InsertAltRowWithSale(b, id, kind, number, row.price, row.sale)
                           : product::InsertAltRow(b, id, kind, number, row.price));
            // The summary counts only the parts inserted here; parts that were found add nothing.
            ++(role == schema::SlotRole::Own           ? summary_.insertedOwn
               : role == schema::SlotRole::Replacement ? summary_.insertedReplacement
                                                       : summary_.insertedAlternate);
            return id;
        };

        // The own part is always resolved. A replacement or alternate is resolved only when its
        // number is non-empty and differs from the part's own number; the kind codes are not
        // compared.
        const int32_t own = resolve(schema::SlotRole::Own, row.kind, row.partNO);
        int32_t replacement = 0;
        if (!row.lAtNO.isEmpty() && row.lAtNO != row.partNO) {
            replacement = resolve(schema::SlotRole::Replacement, row.lKind, row.lAtNO);
        }
        int32_t alternate = 0;
        if (!row.altNO.isEmpty() && row.altNO != row.partNO) {
            alternate = resolve(schema::SlotRole::Alternate, row.aKind, row.altNO);
        }

        // With a replacement or an alternate, the whole group is rewritten around the own part. A
        // part without them gets a single group row pointing to 0, like a lone member in
        // CopyAltAndFactory.
        if (replacement != 0 || alternate != 0) {
            CopyAltAndFactory(own, replacement, alternate);
        } else {
            ExecuteSql(*cnData, product::InsertGroupRow(b, own, 0));
        }

        qint64 removed = 0;
        // The first delete uses the trimmed kind and number that were read; removed receives the
        // affected-row count.
        ExecuteSql(*cnData, product::DeleteStagedRow(b, row.kind, row.partNO), &removed);
        if (removed == 0) {
            // Written by other software with blanks around its number: removed as stored, so
            // that the loop never takes the same row again.
            ExecuteSql(*cnData, product::DeleteStagedRow(b, row.storedKind, row.storedPartNO),
                       &removed);
            if (removed == 0) {
                // Throwing here stops the loop from taking the same staged row again forever.
                throw VelthornError(
                    QStringLiteral("the staged part '%1' cannot be removed from table PriceList")
                        .arg(FullNumber(row.kind, row.partNO)));
            }
        }
        transaction.Commit();
    }
}

}  // namespace velthorn
