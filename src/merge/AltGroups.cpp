// Alternate-number groups and factory links: rewriting one part's group, and every group of the
// brand.
#include "base/Error.h"
#include "form/Texts.h"
#include "form/frmCorvatel.h"
#include "schema/ProductStatements.h"

namespace velthorn {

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
            // The record set is closed only if it reports open. A failure while closing is
            // ignored, so the caller still gets 0.
            if (recordset.State() == sql::adStateOpen) recordset.Close();
        } catch (...) {
        }
        return 0;
    }
}

// Later copies of an identifier become 0; the first of each stays.
void ClearDuplicates(std::vector<int32_t>& ids, int32_t count) {
    // A quadratic pass over the first count entries. For example, {5, 7, 5, 0} becomes {5, 7, 0,
    // 0}. Values of 0 or below are never compared, and count must not exceed the size of ids.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t value = ids[static_cast<size_t>(i)];
        if (value <= 0) continue;
        for (int32_t j = 0; j < count; ++j) {
            if (j != i && ids[static_cast<size_t>(j)] > 0 && ids[static_cast<size_t>(j)] == value) {
                ids[static_cast<size_t>(j)] = 0;
            }
        }
    }
}
}  // namespace

int frmCorvatel::OpenAltGroup(int32_t brandID, int32_t partID) {
    // Brand 0 returns 0 without a query. On 1, rsData is left open on the rows for the caller to
    // read and close.
    if (brandID == 0) return 0;
    strSQL = schema::product::SelectAltGroup(brandID, partID);
    return OpenOrNothing(*rsData, *cnData, strSQL);
}

int frmCorvatel::OpenFactoryLinks(int32_t brandID, int32_t partID) {
    if (brandID == 0) return 0;
    strSQL = schema::product::SelectFactoryLinks(brandID, partID);
    return OpenOrNothing(*rsData, *cnData, strSQL);
}

void frmCorvatel::ClearDuplicateAltIDs() {
    ClearDuplicates(lngAltPartID, lngAltCount);
}

void frmCorvatel::ClearDuplicateFacIDs() {
    ClearDuplicates(lngFacID, lngFacCount);
}

// Makes the part, its replacement and alternate, and the part's current group members into one
// group. Each member's group rows and factory links are deleted, then written again, so that the
// member points at every other member and carries the part's factory links. The method opens no
// transaction of its own and always returns 0.
int frmCorvatel::CopyAltAndFactory(int32_t own, int32_t replacement, int32_t alternate) {
    namespace product = schema::product;
    const int32_t b = lngBrandID;

    // The members: the part, its replacement and alternate, and the alternates it has.
    const bool grouped = OpenAltGroup(lngBrandID, own) == 1;
    // Three fixed slots come before the current members, and a 0 slot stands for no replacement or
    // no alternate. For example, own 10, alternate 12 and group {12, 15} give {10, 0, 12, 12, 15},
    // and after de-duplication {10, 0, 12, 0, 15}.
    lngAltCount = grouped ? rsData->RecordCount() + 3 : 3;
    lngAltPartID.assign(static_cast<size_t>(lngAltCount) + 1, 0);
    lngAltPartID[0] = own;
    lngAltPartID[1] = replacement;
    lngAltPartID[2] = alternate;
    if (grouped) {
        for (size_t i = 3; !rsData->isEOF(); ++i) {
            lngAltPartID[i] = rsData->Field(QStringLiteral("PartID")).int32();
            rsData->MoveNext();
        }
        rsData->Close();
    }

    // The factory links of the part, shared by every member.
    if (OpenFactoryLinks(lngBrandID, own) == 1) {
        // Only the own part's factory links are read; every other member's links are replaced by
        // these.
        lngFacCount = rsData->RecordCount();
        lngFacID.assign(static_cast<size_t>(lngFacCount) + 1, 0);
        for (size_t k = 0; !rsData->isEOF(); ++k) {
            lngFacID[k] = rsData->Field(QStringLiteral("FacID")).int32();
            rsData->MoveNext();
        }
        rsData->Close();
    } else {
        lngFacCount = 0;
    }

    // De-duplication keeps a member from getting two rows to the same partner, and keeps the own
    // part from pointing at itself when its stored group lists it.
    ClearDuplicateAltIDs();
    if (lngFacCount > 0) ClearDuplicateFacIDs();
    // This is counted once per call, even when the group holds only the own part.
    ++summary_.groupsRewritten;

    for (int32_t i = 0; i < lngAltCount; ++i) {
        const int32_t m = lngAltPartID[static_cast<size_t>(i)];
        if (m <= 0) continue;
        // Deleting before inserting means that rewriting the same group again yields the same
        // rows.
        strSQL = product::DeleteGroupRows(b, m);
        ExecuteSql(*cnData);
        strSQL = product::DeleteFactoryLinks(b, m);
        ExecuteSql(*cnData);
        bool inserted = false;
        for (int32_t j = 0; j < lngAltCount; ++j) {
            const int32_t a = lngAltPartID[static_cast<size_t>(j)];
            if (j == i || a <= 0) continue;
            strSQL = product::InsertGroupRow(b, m, a);
            ExecuteSql(*cnData);
            inserted = true;
        }
        // A member with no other positive member gets one group row pointing to 0.
        if (!inserted) {
            strSQL = product::InsertGroupRow(b, m, 0);
            ExecuteSql(*cnData);
        }
        for (int32_t k = 0; k < lngFacCount; ++k) {
            const int32_t f = lngFacID[static_cast<size_t>(k)];
            if (f <= 0) continue;
            strSQL = product::InsertFactoryLink(b, m, f);
            ExecuteSql(*cnData);
        }
    }
    return 0;
}

// Rebuilds every group of the brand. A work list is filled for the brand; each pass takes one part
// in its own transaction, rewrites that part's group through CopyAltAndFactory, and strikes every
// member of that group from the list. Each group is therefore rewritten once, and the method
// returns when the list is empty.
void frmCorvatel::RebuildAltGroups() {
    namespace product = schema::product;
    view_.SetText(Control::txtQTY, texts::kRegrouping + strBrand);
    view_.DoEvents();
    strSQL = product::ClearWorkList();
    ExecuteSql(*cnData);
    // Removes part 0's group rows before the rebuild; lone members get their rows to 0 back from
    // CopyAltAndFactory.
    strSQL = product::DeleteGroupRows(lngBrandID, 0);
    ExecuteSql(*cnData);
    strSQL = product::FillWorkList(lngBrandID);
    ExecuteSql(*cnData);
    // An entry that is not a valid identifier would never leave the work list.
    strSQL = product::DeleteInvalidWorkListEntries();
    ExecuteSql(*cnData);

    for (;;) {
        strSQL = product::SelectWorkList();
        OpenSql(*rsList, *cnData);
        if (rsList->isEOF()) {
            rsList->Close();
            return;
        }
        const int32_t p = rsList->Field(QStringLiteral("PartID")).int32();
        rsList->Close();

        cnData->BeginTrans();
        view_.DoEvents();
        view_.SetText(Control::txtPartNO, QString::number(p));
        // The stored members are collected before the rewrite, so that every one of them can be
        // struck from the work list afterwards.
        if (OpenAltGroup(lngBrandID, p) == 1) {
            lngGroupCount = rsData->RecordCount() + 1;
            lngGroupPartID.assign(static_cast<size_t>(lngGroupCount) + 1, 0);
            lngGroupPartID[0] = p;
            for (size_t i = 1; !rsData->isEOF(); ++i) {
                lngGroupPartID[i] = rsData->Field(QStringLiteral("PartID")).int32();
                rsData->MoveNext();
            }
            rsData->Close();
        } else {
            lngGroupCount = 1;
            lngGroupPartID.assign(2, 0);
            lngGroupPartID[0] = p;
        }
        CopyAltAndFactory(p, 0, 0);
        // The part itself is at index 0, so it always leaves the list when it is positive.
        for (int32_t i = 0; i < lngGroupCount; ++i) {
            const int32_t g = lngGroupPartID[static_cast<size_t>(i)];
            if (g <= 0) continue;
            strSQL = product::DeleteFromWorkList(g);
            ExecuteSql(*cnData);
        }
        // A part identifier of 0 or below is skipped above and would otherwise be picked on every
        // pass.
        if (p <= 0) {
            // Only another program could have put it there since the clean-up above.
            strSQL = product::DeleteInvalidWorkListEntries();
            ExecuteSql(*cnData);
        }
        cnData->CommitTrans();
    }
}

}  // namespace velthorn
