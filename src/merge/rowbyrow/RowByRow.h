#pragma once
// The row-by-row engine: the merge's procedures under their own names, sending the statements of
// each list row in turn (the oracle the bulk engine is held to, and the path of backends that
// take nothing better, such as an Access file through its ODBC driver). They share the work arrays
// below, as they always have.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "merge/ListRows.h"
#include "merge/MergeEngine.h"
#include "schema/Currency.h"
#include "schema/Layouts.h"

namespace velthorn::merge {

// A part row that matches the part being updated.
struct MatchEntry {
    int16_t UpRec = 0;
    int32_t PartID = 0;
    QString Unused;
};

class RowByRow : public MergeEngine {
  public:
    explicit RowByRow(MergeContext& context) : MergeEngine(context) {}

    // ---- rowbyrow/TransferPriceList.cpp: the two transfer passes
    void TransferPriceList() override;
    void TransferPriceListAll() override;

    // ---- rowbyrow/UpdatePart.cpp: one list part merged into the part tables, or staged
    void UpdatePart(const QString& Kind, const QString& PartNO, const QString& lKind,
                    const QString& lAtNO, const QString& AKind, const QString& AltNO,
                    const QString& EName, const QString& TName, const QString& Model,
                    const QString& Import, schema::Currency Price, schema::Currency Sale);

    // ---- rowbyrow/AddNewPart.cpp: the staged parts inserted with the version's record layout
    int AddNewPart(int16_t n);
    int AddNewPartV31(int16_t n);
    int AddNewPartV33(int16_t n);
    int AddNewPartV34(int16_t n);
    int AddNewPartV42(int16_t n);
    int AddNewPartV43(int16_t n);
    int AddNewPartV45(int16_t n);
    int AddNewPartV46(int16_t n);
    int AddNewPartP43(int16_t n);
    int AddNewPartP44(int16_t n);
    int AddNewPartP45(int16_t n);
    int AddNewPartP46(int16_t n);
    int AddNewPartP48(int16_t n);
    int AddNewPartP49(int16_t n);
    int AddNewPartP52(int16_t n);
    int AddNewPartP61(int16_t n);
    int AddNewPartP64(int16_t n);
    // Identifier allocation (db/Identifiers.h), on this engine's connection; 0 when none.
    int32_t NextID(const QString& name);
    // Why the last NextID gave 0 (it swallows the error itself).
    const QString& nextIdFailure() const { return nextIdFailure_; }

    // ---- rowbyrow/AltGroups.cpp: alternate-number groups and factory links
    int CopyAltAndFactory(int32_t own, int32_t replacement, int32_t alternate);
    void RebuildAltGroups() override;
    int OpenAltGroup(int32_t brandID, int32_t partID);
    int OpenFactoryLinks(int32_t brandID, int32_t partID);
    void ClearDuplicateAltIDs();
    void ClearDuplicateFacIDs();

    // ---- rowbyrow/PriceCheck.cpp: the price check and the change report
    void CheckPrices() override;
    void ComparePrices() override;

    // ---- the work arrays the procedures share
    std::vector<int32_t> lngAltPartID;
    int32_t lngAltCount = 0;
    std::vector<int32_t> lngGroupPartID;
    int32_t lngGroupCount = 0;
    std::vector<int32_t> lngFacID;
    int32_t lngFacCount = 0;
    std::vector<MatchEntry> udtMatch;
    int32_t lngMatchCount = 0;

  private:
    // The layout procedure every AddNewPart... entry point hands its layout to.
    int AddNewPartWithLayout(schema::Layout layout, int16_t n);
    void WriteAndReadBack(sql::Connection& connection, const std::function<void()>& write,
                          const std::function<QString()>& readBack,
                          const std::function<QString()>& what);
    // The walk of both checking passes: every row of every chunk, its progress, the lookup of
    // its stored prices and the difference rule; `onDifference` gets each row that differs.
    void CheckListRows(bool renewPerChunk,
                       const std::function<void(const schema::pricelist::ListRow&,
                                                const StoredPrices&)>& onDifference);

    QString nextIdFailure_;
};

}  // namespace velthorn::merge
