// Alternate-number groups and factory links: rewriting one part's group, and every group of the
// brand.
#include "base/Error.h"
#include "merge/Rules.h"
#include "merge/rowbyrow/RowByRow.h"
#include "schema/ProductStatements.h"
#include "sql/TransactionGuard.h"
#include "sql/WorkArrays.h"

namespace velthorn::merge {

namespace {
// Opens the record set on the statement and reports whether it has rows; any error counts as
// none, and the record set is then closed.
int OpenOrNothing(sql::Recordset& recordset, sql::Connection& connection, const QString& sql) {
    try {
        recordset.Open(sql, connection, sql::adOpenKeyset, sql::adLockOptimistic);
        if (recordset.isEOF()) {
            recordset.Close();
            return 0;
        }
        return 1;
    } catch (const VelthornError&) {
        try {
            if (recordset.State() == sql::adStateOpen) recordset.Close();
        } catch (...) {
        }
        return 0;
    }
}
}  // namespace

int RowByRow::OpenAltGroup(int32_t brandID, int32_t partID) {
    if (brandID == 0) return 0;
    ctx_.statements.strSQL = schema::product::SelectAltGroup(brandID, partID);
    return OpenOrNothing(*ctx_.rsData, *ctx_.cnData, ctx_.statements.strSQL);
}

int RowByRow::OpenFactoryLinks(int32_t brandID, int32_t partID) {
    if (brandID == 0) return 0;
    ctx_.statements.strSQL = schema::product::SelectFactoryLinks(brandID, partID);
    return OpenOrNothing(*ctx_.rsData, *ctx_.cnData, ctx_.statements.strSQL);
}

// The duplicate rule of a group's members and links: Rules.h (the bulk engine's rendering:
// NewPartsPlan.cpp, GroupRebuild.cpp).
void RowByRow::ClearDuplicateAltIDs() {
    ClearDuplicates(lngAltPartID, static_cast<size_t>(lngAltCount));
}

void RowByRow::ClearDuplicateFacIDs() {
    ClearDuplicates(lngFacID, static_cast<size_t>(lngFacCount));
}

int RowByRow::CopyAltAndFactory(int32_t own, int32_t replacement, int32_t alternate) {
    namespace product = schema::product;
    const int32_t b = ctx_.lngBrandID;
    sql::Connection& cnData = *ctx_.cnData;
    sql::Recordset& rsData = *ctx_.rsData;

    // The members: the part, its replacement and alternate, and the alternates it has.
    if (OpenAltGroup(b, own) == 1) {
        lngAltCount = ReadRowsInto(rsData, lngAltPartID, 3, Int32Column("PartID"));
    } else {
        lngAltCount = 3;
        lngAltPartID.assign(4, 0);
    }
    lngAltPartID[0] = own;
    lngAltPartID[1] = replacement;
    lngAltPartID[2] = alternate;

    // The factory links of the part, shared by every member.
    lngFacCount =
        OpenFactoryLinks(b, own) == 1 ? ReadRowsInto(rsData, lngFacID, 0, Int32Column("FacID")) : 0;

    ClearDuplicateAltIDs();
    if (lngFacCount > 0) ClearDuplicateFacIDs();
    ++ctx_.counts.groupsRewritten;

    for (int32_t i = 0; i < lngAltCount; ++i) {
        const int32_t m = lngAltPartID[static_cast<size_t>(i)];
        if (m <= 0) continue;
        ExecuteSql(cnData, product::DeleteGroupRows(b, m));
        ExecuteSql(cnData, product::DeleteFactoryLinks(b, m));
        bool inserted = false;
        for (int32_t j = 0; j < lngAltCount; ++j) {
            const int32_t a = lngAltPartID[static_cast<size_t>(j)];
            if (j == i || a <= 0) continue;
            ExecuteSql(cnData, product::InsertGroupRow(b, m, a));
            inserted = true;
        }
        if (!inserted) {
            ExecuteSql(cnData, product::InsertGroupRow(b, m, 0));
        }
        for (int32_t k = 0; k < lngFacCount; ++k) {
            const int32_t f = lngFacID[static_cast<size_t>(k)];
            if (f <= 0) continue;
            ExecuteSql(cnData, product::InsertFactoryLink(b, m, f));
        }
    }
    return 0;
}

void RowByRow::RebuildAltGroups() {
    namespace product = schema::product;
    const int32_t b = ctx_.lngBrandID;
    sql::Connection& cnData = *ctx_.cnData;
    sql::Recordset& rsList = *ctx_.rsList;
    ctx_.progress.Show(Stage::Regrouping);
    ctx_.progress.Pump();
    ExecuteSql(cnData, product::ClearWorkList());
    ExecuteSql(cnData, product::DeleteGroupRows(b, 0));
    ExecuteSql(cnData, product::FillWorkList(b));
    // An entry that is not a valid identifier would never leave the work list.
    ExecuteSql(cnData, product::DeleteInvalidWorkListEntries());

    for (;;) {
        OpenSql(rsList, cnData, product::SelectWorkList());
        if (rsList.isEOF()) {
            rsList.Close();
            return;
        }
        const int32_t p = rsList.Field(QStringLiteral("PartID")).int32();
        rsList.Close();

        sql::TransactionGuard transaction(cnData);
        ctx_.progress.Pump();
        ctx_.progress.ShowPart(QString::number(p));
        if (OpenAltGroup(b, p) == 1) {
            lngGroupCount = ReadRowsInto(*ctx_.rsData, lngGroupPartID, 1, Int32Column("PartID"));
        } else {
            lngGroupCount = 1;
            lngGroupPartID.assign(2, 0);
        }
        lngGroupPartID[0] = p;
        CopyAltAndFactory(p, 0, 0);
        for (int32_t i = 0; i < lngGroupCount; ++i) {
            const int32_t g = lngGroupPartID[static_cast<size_t>(i)];
            if (g <= 0) continue;
            ExecuteSql(cnData, product::DeleteFromWorkList(g));
        }
        if (p <= 0) {
            // Only another program could have put it there since the clean-up above.
            ExecuteSql(cnData, product::DeleteInvalidWorkListEntries());
        }
        transaction.Commit();
    }
}

}  // namespace velthorn::merge
