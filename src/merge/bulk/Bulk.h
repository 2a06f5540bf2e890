#pragma once
// The bulk engine: the same merge as the row-by-row engine, rendered as set statements over a
// batch of list rows. Each chunk is staged once as calls (a list row's own number, its replacement
// and its alternate) in work tables of the product connection, matched and merged per target
// table in a few statements; the staged parts are added a batch at a time (NewPartsPlan); the
// checks look a batch's parts up at once; the groups are reorganised in one pass. A differential
// test holds it to the row-by-row engine's end state on every version.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/Error.h"
#include "merge/ListRows.h"
#include "merge/MergeEngine.h"
#include "merge/bulk/AttachedList.h"
#include "merge/bulk/Batches.h"
#include "schema/Dialect.h"

namespace velthorn::merge {

class Bulk : public MergeEngine {
  public:
    // `batchRows`: the list rows read and checked, and the staged parts added, in one batch (and
    // at most as many rows in one insert): tests make it small, so that every case crosses a
    // batch's edge.
    Bulk(MergeContext& context, schema::Dialect dialect, const BulkOptions& options = {})
        : MergeEngine(context),
          dialect_(dialect),
          batchRows_(options.batchRows > 0 ? options.batchRows : kBulkBatchRows),
          attachList_(options.attachList) {}

    // ---- bulk/BulkTransfer.cpp: the transfer passes, many rows to a statement
    void TransferPriceList() override;
    void TransferPriceListAll() override;
    // ---- bulk/BulkAddNewPart.cpp: the staged parts added a batch at a time
    int AddNewPart(int16_t n);
    // ---- bulk/BulkPriceCheck.cpp: the checks, a batch of rows to a lookup
    void CheckPrices() override;
    void ComparePrices() override;
    // ---- bulk/BulkAltGroups.cpp: the groups reorganised in one pass
    void RebuildAltGroups() override;
    bool setBased() const override { return true; }

  private:
    using OnDifference =
        std::function<void(const schema::pricelist::ListRow&, const StoredPrices&)>;

    // ---- bulk/BulkAttached.cpp: a chunk read from the price list attached to the product file
    // Stages the calls of chunk n; false, with nothing staged, where a row's values are not
    // plain (the chunk is then read row by row, which says what is wrong with such a row).
    bool StageChunkAttached(int16_t n, AttachedList& list);
    // Checks chunk n: its rows that may differ from what is stored are read, a batch at a time,
    // and decided as the rows read one by one are; false, with nothing handed on, where a row's
    // values are not plain.
    bool CheckChunkAttached(int16_t n, AttachedList& list, const OnDifference& onDifference);
    // The chunk's rows copied into vt_rows: how many; none where the list holds no such chunk.
    // A list row's stored prices, as the check statements give them beside it (Found,
    // StoredPrice, StoredSale), with the difference between the two.
    static StoredPrices StoredPricesOf(sql::Recordset& stored,
                                       const schema::pricelist::ListRow& row);
    std::optional<int32_t> CopyChunkRows(int16_t n, const QString& columns);
    // Row r of vt_rows, read as the list's rows are.
    schema::pricelist::ListRow ListRowAt(int64_t r, ListColumns columns, const QString& table);

    // ---- bulk/BulkTransfer.cpp
    // Stages the calls of chunk n reading its rows one by one; gives the error of a row that
    // cannot be read (the rows before it are staged).
    std::optional<VelthornError> StageChunkByReading(int16_t n);

    // At most this many rows in one insert of a table of `columns` columns.
    int RowsPerInsert(int columns) const;
    // The work tables of the calls, made afresh on the connection.
    void PrepareCallTables();
    // The inserts of calls into vt_calls, several rows to a statement.
    RowBatch CallBatch();
    // A pass's percentage and the part it has reached.
    void ShowProgress(Stage stage, int16_t chunk, int32_t counter, int32_t total,
                      const schema::pricelist::ListRow& row, const QString& gap);
    // The calls of one list row (its own number, and its replacement and alternate numbers
    // where `withSlots`) staged as rows of vt_calls.
    void AddCalls(RowBatch& calls, const schema::pricelist::ListRow& row, int64_t rowIndex,
                  bool withSlots);
    // Merges the staged calls into the part tables and stages the parts they did not find. A
    // part row that cannot be read stops the merge at the list row of the first call that found
    // it: the rows before are merged, then the error is raised.
    void MergeCalls();
    void CheckListRows(const OnDifference& onDifference, const std::function<void()>& afterChunk);

    schema::Dialect dialect_;
    int batchRows_;
    bool attachList_;
    // The chunks whose rows an earlier pass of this run found plain, for the transfer's columns
    // and for the check's.
    std::set<int16_t> plainForTransfer_, plainForCheck_;
    // Calls (by their row's first call) whose Thai name is too long for its search key.
    std::vector<std::pair<int64_t, QString>> thaiKeyFailures_;
};

}  // namespace velthorn::merge
