/*
 * Holds what every merge engine shares: the presence test for PriceListAll, the checked walk over
 * the chunk index, chunk progress lines and the change report. Every query goes through
 * ctx_.statements. Each report line is stored in ctx_.report and also passed to the progress sink.
 */
#include "merge/MergeEngine.h"

#include "base/Error.h"
#include "merge/ChangeReport.h"
#include "merge/ListRows.h"
#include "schema/PriceListStatements.h"
#include "sql/WorkArrays.h"

namespace velthorn::merge {

int16_t MergeEngine::HasPriceListAll() {
    OpenSql(*ctx_.rsList, *ctx_.cnPriceList, schema::pricelist::SelectSecondPassPresence());
    const bool empty = ctx_.rsList->isEOF();
    ctx_.rsList->Close();
    return empty ? 0 : 1;
}

void MergeEngine::ForEachChunk(const std::function<void(int16_t)>& chunk) {
    sql::Recordset& rsList = *ctx_.rsList;
    OpenSql(rsList, *ctx_.cnPriceList, schema::pricelist::SelectChunkNumbers());
    if (rsList.isEOF()) {
        rsList.Close();
        return;
    }
    lngChunkCount = ReadRowsInto(rsList, intChunk, 0, [](const sql::Recordset& rows) {
        return rows.Field(QStringLiteral("Count")).int16();
    });
    // Every entry is checked before the first chunk is handled, so a bad index throws with nothing
    // written. The twice check compares only neighbours and relies on the Count order to put
    // copies side by side.
    for (int32_t i = 0; i < lngChunkCount; ++i) {
        const int16_t n = intChunk[static_cast<size_t>(i)];
        if (n < 0) {
            throw VelthornError(
                QStringLiteral("PriceList_Count: %1 is not the number of a chunk table").arg(n));
        }
        if (i > 0 && intChunk[static_cast<size_t>(i) - 1] == n) {
            throw VelthornError(QStringLiteral("PriceList_Count lists chunk %1 twice").arg(n));
        }
    }
    for (int32_t i = 0; i < lngChunkCount; ++i)
        chunk(intChunk[static_cast<size_t>(i)]);
}

void MergeEngine::ShowChunkProgress(Stage stage, int16_t chunk, int32_t counter, int32_t total) {
    ctx_.progress.Show(stage, chunk, Percent(counter, total));
}

void MergeEngine::StartReport() {
    ctx_.report.lines.clear();
    ctx_.progress.StartReport();
}

void MergeEngine::AddReportLine(const schema::pricelist::ListRow& row, const StoredPrices& stored) {
    // The number is taken from the size before the push, so after StartReport the first line is 1.
    const int number = static_cast<int>(ctx_.report.lines.size()) + 1;
    ctx_.report.lines.push_back(MakeReportLine(number, row, stored));
    ++ctx_.counts.reportLines;
    ctx_.progress.AddReportLine(ctx_.report.lines.back());
}

}  // namespace velthorn::merge
