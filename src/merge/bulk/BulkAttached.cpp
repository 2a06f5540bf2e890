// The bulk engine's passes over a price list attached to the product file: a chunk's rows are
// copied in list order into a work table, and the calls and the checks are made from it in a
// statement each, without the rows passing through the program. A chunk with a row whose values
// are not plain (ListFunctions.h) is read row by row instead, as a server's list is.
#include <optional>
#include <utility>
#include <vector>

#include "base/Error.h"
#include "merge/ListRows.h"
#include "merge/bulk/Bulk.h"
#include "schema/AttachedListStatements.h"
#include "schema/BulkStatements.h"
#include "schema/PriceListStatements.h"
#include "schema/TableNames.h"
#include "schema/Versions.h"
#include "sql/Recordset.h"

namespace velthorn::merge {

namespace bulk = schema::bulk;
namespace pl = schema::pricelist;

std::optional<int32_t> Bulk::CopyChunkRows(int16_t n, const QString& columns) {
    sql::Connection& cnData = *ctx_.cnData;
    {
        // A chunk the list does not hold is left to the reading path, which says so as it does
        // for any list.
        sql::Recordset table;
        OpenSql(table, cnData, bulk::CountChunkTable(n));
        const bool held = table.Field(QStringLiteral("n")).raw().toInt() > 0;
        table.Close();
        if (!held) return std::nullopt;
    }
    ExecuteSql(cnData, bulk::DropWork(dialect_, "vt_rows"));
    ExecuteSql(cnData, bulk::CreateListRows(columns));
    qint64 copied = 0;
    ExecuteSql(cnData, bulk::CopyChunkRows(columns, n), &copied);
    return static_cast<int32_t>(copied);
}

pl::ListRow Bulk::ListRowAt(int64_t r, ListColumns columns, const QString& table) {
    sql::Recordset row;
    OpenSql(
        row, *ctx_.cnData,
        bulk::SelectListRow(
            columns == ListColumns::Check ? pl::CheckColumnList() : pl::TransferColumnList(), r));
    const pl::ListRow read = ReadListRow(row, columns, table, r);
    row.Close();
    return read;
}

// The first row that is not plain, if any.
static bool AllPlain(sql::StatementText& statements, sql::Connection& cnData,
                     const QString& columns) {
    sql::Recordset first;
    statements.OpenSql(first, cnData, bulk::SelectFirstUnplainRow(columns));
    const bool plain = first.Field(QStringLiteral("r")).isNull();
    first.Close();
    return plain;
}

bool Bulk::StageChunkAttached(int16_t n, AttachedList& list) {
    const schema::VersionInfo& version = ctx_.Version();
    sql::Connection& cnData = *ctx_.cnData;
    const std::optional<int32_t> copied = CopyChunkRows(n, pl::TransferColumnList());
    if (!copied || !AllPlain(ctx_.statements, cnData, pl::TransferColumnList())) {
        list.LetGo();
        return false;
    }
    plainForTransfer_.insert(n);
    const int32_t total = *copied;
    // The calls as AddCalls makes them from a row read (the slots and the values of Rules.h).
    const bool thaiKey = !version.findTexts();
    ExecuteSql(cnData, bulk::InsertCallsFromRows(version.searchByFindNumber(), thaiKey));
    if (thaiKey) {
        // A Thai name too long for its key fails only the calls that write the key: the rows
        // read one by one find out which.
        sql::Recordset failed;
        OpenSql(failed, cnData, bulk::SelectFailedThaiKey());
        const bool anyFailed = !failed.Field(QStringLiteral("ord")).isNull();
        failed.Close();
        if (anyFailed) {
            ExecuteSql(cnData, bulk::ClearWork(dialect_, "vt_calls"));
            list.LetGo();
            return false;
        }
    }
    ctx_.counts.listRows += total;
    if (total > 0) {
        ShowProgress(Stage::ChangingPrices, n, total, total,
                     ListRowAt(total, ListColumns::Transfer, schema::Chunk(n)),
                     QStringLiteral("   "));
    }
    return true;
}

bool Bulk::CheckChunkAttached(int16_t n, AttachedList& list, const OnDifference& onDifference) {
    const schema::VersionInfo& version = ctx_.Version();
    sql::Connection& cnData = *ctx_.cnData;
    const QString table = schema::Chunk(n);
    const std::optional<int32_t> copied = CopyChunkRows(n, pl::CheckColumnList());
    // The list's chunks do not change during a run: what an earlier pass found plain is not
    // asked again.
    if (!copied) {
        list.LetGo();
        return false;
    }
    if (!plainForCheck_.count(n)) {
        const QString columns =
            plainForTransfer_.count(n) ? bulk::CheckOnlyColumnList() : pl::CheckColumnList();
        if (!AllPlain(ctx_.statements, cnData, columns)) {
            list.LetGo();
            return false;
        }
        plainForCheck_.insert(n);
    }
    const int32_t total = *copied;
    // The rows that may differ, a batch at a time; each is decided as a row read one by one is
    // (the others hold plainly the amounts stored for their part).
    int64_t after = 0;
    for (;;) {
        std::vector<std::pair<pl::ListRow, StoredPrices>> differing;
        int read = 0;
        std::optional<VelthornError> bad;  // a stored amount that cannot be read
        {
            sql::Recordset rows;
            OpenSql(rows, cnData,
                    bulk::SelectCheckCandidates(ctx_.lngBrandID, version.priceColumns(),
                                                version.searchByFindNumber(), after, batchRows_));
            try {
                for (; !rows.isEOF(); rows.MoveNext(), ++read) {
                    after = rows.Field(QStringLiteral("r")).raw().toLongLong();
                    pl::ListRow row = ReadListRow(rows, ListColumns::Check, table, after);
                    const StoredPrices prices = StoredPricesOf(rows, row);
                    if (prices.difference != Difference::None)
                        differing.emplace_back(std::move(row), prices);
                }
            } catch (const VelthornError& error) {
                bad = error;  // the rows before it are handed on first
            }
            rows.Close();
        }
        // The list's own connection may write what differs once this one holds no read of it.
        list.LetGo();
        for (const auto& [row, prices] : differing)
            onDifference(row, prices);
        if (bad) throw *bad;
        if (read < batchRows_) break;
        ShowProgress(Stage::Checking, n, static_cast<int32_t>(after), total,
                     differing.empty() ? ListRowAt(after, ListColumns::Check, table)
                                       : differing.back().first,
                     QStringLiteral("  "));
    }
    if (total > 0) {
        ShowProgress(Stage::Checking, n, total, total, ListRowAt(total, ListColumns::Check, table),
                     QStringLiteral("  "));
    }
    return true;
}

}  // namespace velthorn::merge
