// Adding the staged parts, a batch at a time: the staged rows are copied once into a work table
// in the order they are taken, each batch's numbers are looked up in one statement, the batch is
// worked out in memory (NewPartsPlan), and what it adds and rewrites is written in a few
// statements, in one transaction per batch.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "base/Error.h"
#include "db/Identifiers.h"
#include "keys/mduDate.h"
#include "merge/ListRows.h"
#include "merge/bulk/Bulk.h"
#include "merge/bulk/NewPartsPlan.h"
#include "schema/BoundStatement.h"
#include "schema/BulkStatements.h"
#include "schema/ProductStatements.h"
#include "schema/TableNames.h"
#include "schema/Versions.h"
#include "sql/Recordset.h"
#include "sql/TransactionGuard.h"

namespace velthorn::merge {

namespace bulk = schema::bulk;

namespace {
constexpr size_t kIdsPerStatement = 500;

// A text value, empty rather than null.
QVariant Text(const QString& text) {
    // A null QString becomes an empty string, so the work table gets '' and not NULL.
    return text.isNull() ? QStringLiteral("") : text;
}
}  // namespace

// Adds the brand's staged parts batch by batch; n is used only for progress. The only return gives
// 0, and a failing part raises an error after the parts before it are committed.
int Bulk::AddNewPart(int16_t n) {
    namespace product = schema::product;
    const schema::VersionInfo& version = ctx_.Version();
    const schema::LayoutInfo& info = version.layoutInfo();
    const schema::Dialect& dialect = dialect_;
    const int32_t b = ctx_.lngBrandID;

    sql::Connection& cnData = *ctx_.cnData;
    // Only the V46 layout stores today's date as a number; the other layouts store 0.
    const int32_t stamp = info.layout == schema::Layout::V46
                              ? mduDate::DateTextToLong(mduDate::ThaiDateText(ctx_.today()))
                              : 0;
    const size_t idsPerStatement =
        std::min<size_t>(kIdsPerStatement, static_cast<size_t>(batchRows_));
    // Each work table is dropped and created again, so no rows are left from an earlier call.
    for (const auto& [table, columns] : {std::pair{"vt_staged", &bulk::StagedColumns()},
                                         {"vt_keys", &bulk::KeyColumns()},
                                         {"vt_ids", &bulk::IdColumns()}}) {
        ExecuteSql(cnData, bulk::DropWork(dialect, table));
        ExecuteSql(cnData, bulk::CreateWork(dialect, table, *columns));
    }
    // Copies the brand's staged rows into vt_staged once; total is how many there are.
    ExecuteSql(cnData, bulk::CopyStaged(dialect, b));
    int32_t total = 0;
    {
        sql::Recordset count;
        OpenSql(count, cnData, bulk::SelectStagedCount(dialect));
        total = count.Field(QStringLiteral("Staged")).int32();
        count.Close();
    }

    // The identifiers, as the allocation finds them: released ones and the counter.
    const QString series = schema::PartSeries(b);
    // Read failures are kept as messages, not raised. The released identifiers read before an
    // unreadable one are kept.
    IdSource::Loaded loaded;
    try {
        sql::Recordset pool;
        OpenSql(pool, cnData, product::SelectOldID(series));
        for (; !pool.isEOF(); pool.MoveNext()) {
            try {
                loaded.released.push_back(pool.Field(QStringLiteral("OldID")).int32());
            } catch (const VelthornError& error) {
                loaded.releasedFailure = error.message();
                break;
            }
        }
        pool.Close();
    } catch (const VelthornError& error) {
        loaded.releasedFailure = error.message();
    }
    try {
        sql::Recordset counter;
        OpenSql(counter, cnData, product::SelectLastID(series));
        // Where the series has no counter row, loaded.counter keeps its default.
        if (!counter.isEOF()) loaded.counter = counter.Field(QStringLiteral("LastID")).int32();
        counter.Close();
    } catch (const VelthornError& error) {
        loaded.counterFailure = error.message();
    }
    IdSource ids(series, std::move(loaded));
    NewPartsPlan plan(info, cnData.dialect(), ctx_.strBrand, ctx_.strVersion, b, stamp, ids);

    int32_t counter = 0;
    const auto addSummary = [this, &plan] {
        ctx_.counts.insertedOwn += plan.insertedOwn;
        ctx_.counts.insertedReplacement += plan.insertedReplacement;
        ctx_.counts.insertedAlternate += plan.insertedAlternate;
        ctx_.counts.groupsRewritten += plan.groupsRewritten;
    };
    // Batches go by seq ranges of batchRows_. With total 450 and batchRows_ 200, after is 0, 200
    // and 400.
    for (int64_t after = 0; after < total; after += batchRows_) {
        std::vector<schema::pricelist::ListRow> staged;
        std::vector<int64_t> seqs;
        {
            sql::Recordset rows;
            OpenSql(rows, cnData, bulk::SelectStaged(dialect, after, after + batchRows_));
            for (; !rows.isEOF(); rows.MoveNext()) {
                staged.push_back(
                    ReadListRow(rows, ListColumns::Transfer, QStringLiteral("PriceList")));
                // seqs runs parallel to staged. On failure it gives the seq from which staged rows
                // must stay.
                seqs.push_back(rows.Field(QStringLiteral("seq")).raw().toLongLong());
            }
            rows.Close();
        }
        plan.StartBatch(std::move(staged));
        ctx_.progress.Pump();

        // The batch's numbers, looked up at once.
        const std::set<LookupKey> keys = plan.KeysToLookUp();
        // A key's place in the set's order is its id. The key is written to vt_keys under that id,
        // and SelectFirstParts returns it as "id", which indexes byId again.
        std::vector<LookupKey> byId(keys.begin(), keys.end());
        ExecuteSql(cnData, bulk::ClearWork(dialect, "vt_keys"));
        std::vector<QVariantList> keyRows;
        for (size_t i = 0; i < byId.size(); ++i)
            keyRows.push_back(
                {qint64{static_cast<qint64>(i)}, Text(byId[i].kind), Text(byId[i].value)});
        InPieces(keyRows, static_cast<size_t>(RowsPerInsert(3)),
                 [&](const std::vector<QVariantList>& piece) {
                     cnData.Execute(schema::InsertValues(dialect.Work("vt_keys"), piece));
                 });
        std::map<LookupKey, int32_t> found;
        // With no keys, the lookup is skipped and found stays empty.
        if (!byId.empty()) {
            sql::Recordset first;
            OpenSql(first, cnData, bulk::SelectFirstParts(dialect, b, info.searchByFindNumber));
            for (; !first.isEOF(); first.MoveNext()) {
                found[byId[static_cast<size_t>(first.Field(QStringLiteral("id")).int32())]] =
                    first.Field(QStringLiteral("PartID")).int32();
            }
            first.Close();
        }
        // ResolveSlots needs the parts found, so SetFound must come first.
        plan.SetFound(std::move(found));
        plan.ResolveSlots();

        // The group rows and factory links of the parts whose groups are rewritten. A table that
        // cannot be read counts as no rows, as when a single part's group is read.
        std::unordered_map<int32_t, std::vector<NewPartsPlan::GroupRow>> groupRows;
        std::unordered_map<int32_t, std::vector<int32_t>> factoryLinks;
        // These identifiers go into vt_ids, which the two reads below use to pick their rows.
        const std::vector<int32_t> grouped = plan.PartsToReadGroupsOf();
        if (!grouped.empty()) {
            ExecuteSql(cnData, bulk::ClearWork(dialect, "vt_ids"));
            std::vector<QVariantList> idRows;
            for (int32_t id : grouped)
                idRows.push_back({qint64{id}});
            InPieces(idRows, idsPerStatement, [&](const std::vector<QVariantList>& piece) {
                cnData.Execute(schema::InsertValues(dialect.Work("vt_ids"), piece));
            });
            try {
                sql::Recordset rows;
                OpenSql(rows, cnData, bulk::SelectGroupRowsOf(dialect, b));
                for (; !rows.isEOF(); rows.MoveNext()) {
                    const sql::FieldValue alt = rows.Field(QStringLiteral("AltID"));
                    // A group row without an AltID is skipped.
                    if (alt.isNull()) continue;
                    groupRows[rows.Field(QStringLiteral("PartID")).int32()].push_back(
                        {alt.int32(), rows.Field(QStringLiteral("IsPart")).int32() != 0});
                }
                rows.Close();
            } catch (const VelthornError&) {
                // Clearing drops the rows read before the error, so a half-read table is not used.
                groupRows.clear();
            }
            try {
                sql::Recordset rows;
                OpenSql(rows, cnData, bulk::SelectFactoryLinksOf(dialect, b));
                for (; !rows.isEOF(); rows.MoveNext()) {
                    factoryLinks[rows.Field(QStringLiteral("PartID")).int32()].push_back(
                        rows.Field(QStringLiteral("FacID")).int32());
                }
                rows.Close();
            } catch (const VelthornError&) {
                factoryLinks.clear();
            }
        }
        plan.SetGroups(std::move(groupRows), std::move(factoryLinks));
        plan.LinkGroups();

        // What the batch adds and rewrites, in one transaction.
        {
            // The pool deletes, the counter move, the inserts and the group rewrites of one batch
            // are committed together by Commit at the end of the block.
            sql::TransactionGuard batch(cnData);
            // Released identifiers this batch used are removed from the pool.
            if (const std::vector<int32_t> taken = ids.TakeReleased(); !taken.empty()) {
                InPieces(taken, idsPerStatement, [&](const std::vector<int32_t>& piece) {
                    ExecuteSql(cnData, bulk::DeletePoolIds(series, piece));
                });
            }
            // The counter is updated only where it still holds the value read. If one row does not
            // change, another user moved the counter, and the batch stops with that error.
            if (const auto move = ids.TakeCounterMove()) {
                if (move->created) {
                    ExecuteSql(cnData, product::InsertLastID(series, move->to));
                } else {
                    qint64 changed = 0;
                    ExecuteSql(cnData, product::UpdateLastID(series, move->to, move->from),
                               &changed);
                    if (changed != 1) {
                        throw VelthornError(db::CounterChangedByAnotherUser(series));
                    }
                }
            }
            // Each part row has one value per column in info.words, so the piece size follows that
            // column count.
            const size_t partsPerInsert =
                static_cast<size_t>(RowsPerInsert(static_cast<int>(info.words.size())));
            InPieces(plan.partRows(), partsPerInsert, [&](const std::vector<QVariantList>& piece) {
                cnData.Execute(schema::InsertValues(schema::Pta(b), piece));
            });
            InPieces(plan.altRows(), static_cast<size_t>(RowsPerInsert(6)),
                     [&](const std::vector<QVariantList>& piece) {
                         cnData.Execute(schema::InsertValues(schema::Alt(b), piece));
                     });
            // The old group rows and factory links of the parts rewritten are deleted before the
            // new rows are inserted. Inserting first would let the delete remove the new rows too.
            std::vector<int32_t> replaced, factoryParts;
            std::vector<QVariantList> groupInserts, factoryInserts;
            for (const auto& write : plan.GroupWrites()) {
                // Only a write marked replace deletes the part's old group rows; the others only
                // add rows.
                if (write.replace) replaced.push_back(write.partId);
                for (int32_t alt : write.altIds)
                    groupInserts.push_back({qint64{0}, qint64{write.partId}, qint64{alt}});
            }
            for (const auto& write : plan.FactoryWrites()) {
                factoryParts.push_back(write.partId);
                for (int32_t factory : write.factories)
                    factoryInserts.push_back({qint64{0}, qint64{write.partId}, qint64{factory}});
            }
            InPieces(replaced, idsPerStatement, [&](const std::vector<int32_t>& piece) {
                ExecuteSql(cnData, bulk::DeleteGroupRowsOf(b, piece));
            });
            InPieces(factoryParts, idsPerStatement, [&](const std::vector<int32_t>& piece) {
                ExecuteSql(cnData, bulk::DeleteFactoryLinksOf(b, piece));
            });
            const size_t linksPerInsert = static_cast<size_t>(RowsPerInsert(3));
            InPieces(groupInserts, linksPerInsert, [&](const std::vector<QVariantList>& piece) {
                cnData.Execute(schema::InsertValues(schema::AltG(b), piece));
            });
            InPieces(factoryInserts, linksPerInsert, [&](const std::vector<QVariantList>& piece) {
                cnData.Execute(schema::InsertValues(schema::FacD(b), piece));
            });
            batch.Commit();
        }
        counter += static_cast<int32_t>(plan.completed());
        if (!plan.batch().empty()) {
            const schema::pricelist::ListRow& last =
                plan.batch()[std::max<size_t>(plan.completed(), 1) - 1];
            ShowChunkProgress(Stage::AddingNew, n, counter, total);
            ctx_.progress.ShowPart(PartLine(last.kind, last.partNO,
                                            last.tName.isEmpty() ? last.eName : last.tName,
                                            last.model, QStringLiteral("   ")));
        }
        if (plan.failure()) {
            addSummary();
            // The staged rows of the parts added stay no longer than these parts; the failing
            // part's rows, and those after it, stay staged.
            ExecuteSql(cnData, bulk::IndexWork(dialect, "vt_staged", "partno"));
            // The bound is the seq of the failing part's staged row, so only the rows with a
            // smaller seq are deleted.
            ExecuteSql(cnData, bulk::DeleteStagedRowsBefore(
                                   dialect, b, seqs.at(plan.StagedIndexOf(plan.completed()))));
            throw VelthornError(*plan.failure());
        }
    }
    // Reached only when no batch failed; the failure path adds its own counts before raising, so
    // nothing is counted twice.
    addSummary();
    // Every staged part was added: the brand's staged rows are used up.
    ExecuteSql(cnData, product::DeleteStaged(b));

    // Placeholder repair: no group row for part 0, exactly one alternate-price row 0.
    ExecuteSql(cnData, product::DeleteGroupRows(b, 0));
    // Deleting the alternate placeholder before inserting it leaves exactly one row 0. The
    // inserted row follows whether the version has an alternate sale.
    ExecuteSql(cnData, product::DeleteAltPlaceholder(b));
    ExecuteSql(cnData, product::InsertAltPlaceholder(b, version.altSale()));
    return 0;
}

}  // namespace velthorn::merge
