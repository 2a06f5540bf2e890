#pragma once
// A merge engine: the passes of the update run over the price list, behind one interface. Two
// engines render the same rules (Rules.h): the row-by-row engine sends the statements of each list
// row in turn, as the procedures have always sent them; the bulk engine sends set statements over
// a batch of rows. The form holds one and calls its passes in the run's order.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "merge/ListRows.h"
#include "merge/MergeContext.h"

namespace velthorn::merge {

class MergeEngine {
  public:
    explicit MergeEngine(MergeContext& context) : ctx_(context) {}
    virtual ~MergeEngine() = default;
    MergeEngine(const MergeEngine&) = delete;
    MergeEngine& operator=(const MergeEngine&) = delete;

    // The first transfer pass: every chunk of the list merged into the part tables, the parts
    // not found staged and then added.
    virtual void TransferPriceList() = 0;
    // The second pass: the rows PriceListAll holds.
    virtual void TransferPriceListAll() = 0;
    // Every list row checked against what the product database stores; the rows that differ
    // copied into PriceListAll.
    virtual void CheckPrices() = 0;
    // 1 when PriceListAll holds a row, else 0.
    int16_t HasPriceListAll();
    // Every list row checked again; the rows that still differ make the change report.
    virtual void ComparePrices() = 0;
    // Every alternate-number group of the brand reorganised.
    virtual void RebuildAltGroups() = 0;
    // The engine sends set statements over batches of rows (the bulk engine).
    virtual bool setBased() const { return false; }

    // The chunk numbers of the last walk over the list, as PriceList_Count gave them (one spare
    // entry), and how many there are.
    std::vector<int16_t> intChunk;
    int32_t lngChunkCount = 0;

  protected:
    void OpenSql(sql::Recordset& recordset, sql::Connection& connection, const QString& statement) {
        ctx_.statements.OpenSql(recordset, connection, statement);
    }
    void ExecuteSql(sql::Connection& connection, const QString& statement,
                    qint64* recordsAffected = nullptr) {
        ctx_.statements.ExecuteSql(connection, statement, recordsAffected);
    }
    // The one walk over the list: opens the chunk index on cnPriceList (in Count order), fills
    // intChunk from it (refusing a number that names no chunk table, or a chunk listed twice,
    // before anything is written) and calls `chunk` with each number in turn; an empty index
    // calls it for none.
    void ForEachChunk(const std::function<void(int16_t)>& chunk);
    // A chunk's stage line: "..._<n>  <percent> %".
    void ShowChunkProgress(Stage stage, int16_t chunk, int32_t counter, int32_t total);
    // Starts the change report, and adds a line to it for a list row that still differs from
    // what is stored (numbered from 1 in the order they come), counted and shown.
    void StartReport();
    void AddReportLine(const schema::pricelist::ListRow& row, const StoredPrices& stored);

    MergeContext& ctx_;
};

}  // namespace velthorn::merge
