// The transfer passes of the bulk engine. The rows of a chunk are read once and staged as calls
// (a list row's own number, its replacement and its alternate), the part rows each call finds
// are matched in one statement, and every column a call writes is set from the last call that
// writes it, per target table: what the rows would have written one after another, since within
// a chunk no part is added and the same rows are found all along. Calls that find nothing are
// staged for adding in the order they were made.
#include <algorithm>
#include <optional>

#include "base/Error.h"
#include "base/Text.h"
#include "keys/FindNumbers.h"
#include "merge/ListRows.h"
#include "merge/Rules.h"
#include "merge/bulk/Bulk.h"
#include "schema/BoundStatement.h"
#include "schema/BulkStatements.h"
#include "schema/PriceListStatements.h"
#include "schema/ProductStatements.h"
#include "schema/TableNames.h"
#include "schema/Versions.h"
#include "sql/Recordset.h"
#include "sql/TransactionGuard.h"

namespace velthorn::merge {

namespace bulk = schema::bulk;

namespace {
const QString kThreeBlanks = QStringLiteral("   ");

// A text value, empty rather than null.
QVariant Text(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

// The calls a list row makes: slot 0 its own number, 1 its replacement, 2 its alternate.
int64_t OrdOf(int64_t rowIndex, int slot) {
    return rowIndex * 3 + slot;
}

// The found part's writes of Rules.h as the bulk statements name them: the group of call columns
// whose last call gives a column its value, and the call column holding it.
QString GroupOf(Written group) {
    switch (group) {
        case Written::ReplacementNumber:
            return QStringLiteral("slatno");
        case Written::EnglishName:
            return QStringLiteral("ename");
        case Written::ThaiName:
            return QStringLiteral("tname");
        case Written::Model:
            return QStringLiteral("model");
        case Written::Import:
            return QStringLiteral("imp");
        case Written::Prices:
            break;
    }
    return QString();  // the prices, which every row found takes
}

QString CallColumnOf(Value value) {
    switch (value) {
        case Value::ReplacementNumber:
            return QStringLiteral("slatno");
        case Value::EnglishName:
            return QStringLiteral("ename");
        case Value::EnglishFind:
            return QStringLiteral("efind");
        case Value::ThaiName:
            return QStringLiteral("tname");
        case Value::ThaiFind:
            return QStringLiteral("tfind");
        case Value::ThaiKey:
            return QStringLiteral("tkey");
        case Value::Model:
            return QStringLiteral("model");
        case Value::Import:
            return QStringLiteral("imp");
        case Value::Price:
            return QStringLiteral("price");
        case Value::Sale:
            return QStringLiteral("sale");
    }
    return QString();
}

struct TargetTable {
    Target target;
    QString table, key;
    int32_t brandFilter;  // 0: the table holds one brand's rows only
    std::vector<bulk::WinnerAssignment> sets;
};

// Per target table, in the order Rules.h first names it, every column it writes.
std::vector<TargetTable> TargetTables(const schema::VersionInfo& version, int32_t b) {
    std::vector<TargetTable> tables;
    for (const FoundPartWrite& write : FoundPartWrites(version)) {
        auto it = std::find_if(tables.begin(), tables.end(),
                               [&write](const TargetTable& t) { return t.target == write.target; });
        if (it == tables.end()) {
            TargetTable table{write.target, {}, QStringLiteral("PartID"), b, {}};
            switch (write.target) {
                case Target::Part:
                    table.table = schema::Pta(b);
                    table.brandFilter = 0;
                    break;
                case Target::MovementStock:
                    table.table = QStringLiteral("MovementStock");
                    break;
                case Target::Spg:
                    table.table = QStringLiteral("SPG");
                    break;
                case Target::PriceTable:
                    table.table = QStringLiteral("Price");
                    break;
                case Target::SaleTable:
                    table.table = QStringLiteral("Sale");
                    break;
                case Target::AltPrices:
                    table.table = schema::Alt(b);
                    table.key = QStringLiteral("AltID");
                    table.brandFilter = 0;
                    break;
            }
            tables.push_back(table);
            it = tables.end() - 1;
        }
        for (const auto& [column, value] : write.columns)
            it->sets.push_back({GroupOf(write.group), column, CallColumnOf(value)});
    }
    return tables;
}
}  // namespace

int Bulk::RowsPerInsert(int columns) const {
    return std::max(1, std::min(dialect_.RowsPerInsert(columns), batchRows_));
}

void Bulk::PrepareCallTables() {
    for (const auto& [table, columns] : {std::pair{"vt_calls", &bulk::CallColumns()},
                                         {"vt_match", &bulk::MatchColumns()},
                                         {"vt_win", &bulk::WinnerColumns()}}) {
        ExecuteSql(*ctx_.cnData, bulk::DropWork(dialect_, table));
        ExecuteSql(*ctx_.cnData, bulk::CreateWork(dialect_, table, *columns));
    }
    // The calls that found nothing are told by their missing matches.
    ExecuteSql(*ctx_.cnData, bulk::IndexWork(dialect_, "vt_match", "ord"));
}

RowBatch Bulk::CallBatch() {
    return RowBatch(RowsPerInsert(static_cast<int>(bulk::CallColumns().size())),
                    [this](const std::vector<QVariantList>& rows) {
                        ctx_.cnData->Execute(schema::InsertValues(dialect_.Work("vt_calls"), rows));
                    });
}

void Bulk::ShowProgress(Stage stage, int16_t chunk, int32_t counter, int32_t total,
                        const schema::pricelist::ListRow& row, const QString& gap) {
    ShowChunkProgress(stage, chunk, counter, total);
    ctx_.progress.ShowPart(PartLine(row.kind, row.partNO, row.tName, row.model, gap));
    ctx_.progress.Pump();
}

void Bulk::AddCalls(RowBatch& calls, const schema::pricelist::ListRow& row, int64_t rowIndex,
                    bool withSlots) {
    const schema::VersionInfo& version = ctx_.Version();
    const bool byFind = version.searchByFindNumber();
    // The Thai search key is made only where a call writes it; a name too long for one fails
    // the call that would, which the merge finds out.
    QString thaiKey;
    if (!version.findTexts()) {
        try {
            thaiKey = keys::MakeThaiFind(row.tName);
        } catch (const VelthornError& error) {
            thaiKeyFailures_.push_back({OrdOf(rowIndex, 0), error.message()});
        }
    }
    // What every call of the row writes alike is made once (the values of Rules.h); the values go
    // to the database as they are, bound, never written out as text.
    const QVariant eName = Text(row.eName), tName = Text(row.tName), model = Text(row.model),
                   import = Text(row.import), price = schema::AmountValue(row.price),
                   sale = schema::AmountValue(row.sale),
                   eFind = Text(FindText(row.eName, row.model)),
                   tFind = Text(FindText(row.tName, row.model)), tKey = Text(thaiKey);
    const auto add = [&](int slot, const QString& kind, const QString& number, const QString& lAtNO,
                         const QString& lKind, const QString& altNO, const QString& aKind) {
        calls.Add({QVariant(qint64{OrdOf(rowIndex, slot)}), Text(kind), Text(number),
                   Text(byFind ? keys::MakeFindNO(number) : QString()), Text(lAtNO), Text(lKind),
                   Text(altNO), Text(aKind), eName, tName, model, import, price, sale, eFind, tFind,
                   tKey});
    };
    add(0, row.kind, row.partNO, row.lAtNO, row.lKind, row.altNO, row.aKind);
    if (!withSlots) return;
    // Which slots count: Rules.h.
    if (SlotCounts(row.lAtNO, row.partNO))
        add(1, row.lKind, row.lAtNO, QString(), QString(), QString(), QString());
    if (SlotCounts(row.altNO, row.partNO))
        add(2, row.aKind, row.altNO, QString(), QString(), QString(), QString());
}

void Bulk::MergeCalls() {
    const schema::VersionInfo& version = ctx_.Version();
    const int32_t b = ctx_.lngBrandID;
    sql::Connection& cnData = *ctx_.cnData;
    sql::TransactionGuard batch(cnData);
    ExecuteSql(cnData, bulk::InsertMatches(dialect_, b, version.searchByFindNumber()));

    // A part row that cannot be read, or a Thai name too long for its key on a row that takes
    // it, stops the merge at its list row: the rows before it are merged, it is not.
    int64_t stopAt = -1;
    QString stopReason;
    {
        sql::Recordset first;
        OpenSql(first, cnData, bulk::SelectFirstUnreadableMatch(dialect_));
        const sql::FieldValue ord = first.Field(QStringLiteral("ord"));
        if (!ord.isNull()) {
            stopAt = ord.raw().toLongLong();
            stopReason =
                QStringLiteral("column UpRec of a part row is null or not a 16-bit integer");
        }
        first.Close();
    }
    for (const auto& [ord, reason] : thaiKeyFailures_) {
        if (stopAt >= 0 && ord >= stopAt) break;
        sql::Recordset takes;
        OpenSql(takes, cnData, bulk::SelectUnprotectedMatchesOfRow(dialect_, ord));
        const bool written = takes.Field(QStringLiteral("Rows")).int32() > 0;
        takes.Close();
        if (written) {
            stopAt = ord;
            stopReason = reason;
            break;
        }
    }
    thaiKeyFailures_.clear();
    if (stopAt >= 0) {
        stopAt -= stopAt % 3;
        ExecuteSql(cnData, bulk::DeleteCallsFrom(dialect_, "vt_calls", stopAt));
        ExecuteSql(cnData, bulk::DeleteCallsFrom(dialect_, "vt_match", stopAt));
    }

    // Every column a call writes, per table, set from the last call that writes it: the found
    // part's writes of Rules.h (the row-by-row engine's rendering: rowbyrow/UpdatePart.cpp).
    const std::vector<TargetTable> targets = TargetTables(version, b);
    std::vector<bulk::WinnerAssignment> assignments;
    for (const TargetTable& target : targets)
        assignments.insert(assignments.end(), target.sets.begin(), target.sets.end());
    ExecuteSql(cnData, bulk::ClearWork(dialect_, "vt_win"));
    ExecuteSql(cnData, bulk::InsertWinners(dialect_, assignments));
    for (const TargetTable& target : targets) {
        ExecuteSql(cnData, bulk::UpdateFromWinners(dialect_, target.table, target.key, target.sets,
                                                   target.brandFilter));
    }
    {
        sql::Recordset counts;
        OpenSql(counts, cnData, bulk::SelectMatchCounts(dialect_));
        ctx_.counts.partsUpdated += counts.Field(QStringLiteral("Matched")).raw().toLongLong();
        ctx_.counts.protectedUpdated +=
            counts.Field(QStringLiteral("Protected")).raw().toLongLong();
        counts.Close();
    }
    ExecuteSql(cnData, bulk::StageUnmatched(dialect_, b));
    batch.Commit();
    if (stopAt >= 0) throw VelthornError(stopReason);
}

std::optional<VelthornError> Bulk::StageChunkByReading(int16_t n) {
    sql::Recordset& rsList = *ctx_.rsList;
    OpenSql(rsList, *ctx_.cnPriceList, schema::pricelist::SelectChunkForTransfer(n));
    const int32_t total = rsList.RecordCount();
    const QString table = schema::Chunk(n);
    RowBatch calls = CallBatch();
    int32_t counter = 0;
    std::optional<VelthornError> bad;
    schema::pricelist::ListRow row;
    while (!rsList.isEOF()) {
        try {
            row = ReadListRow(rsList, ListColumns::Transfer, table, counter + 1);
        } catch (const VelthornError& error) {
            bad = error;  // the rows before it are merged first
            break;
        }
        if (row.sale.units() == 0) row.sale = row.price;
        AddCalls(calls, row, counter, true);
        ++counter;
        ++ctx_.counts.listRows;
        if (counter % batchRows_ == 0)
            ShowProgress(Stage::ChangingPrices, n, counter, total, row, kThreeBlanks);
        rsList.MoveNext();
    }
    rsList.Close();
    calls.Flush();
    if (counter % batchRows_ != 0)
        ShowProgress(Stage::ChangingPrices, n, counter, total, row, kThreeBlanks);
    return bad;
}

void Bulk::TransferPriceList() {
    ctx_.progress.Show(Stage::Transferring);
    ctx_.progress.Pump();
    // The product connection stays open from chunk to chunk: each chunk's work is committed at
    // its end, and the next one goes on where it ended.
    AttachedList list(ctx_, attachList_);
    ForEachChunk([&](int16_t n) {
        ExecuteSql(*ctx_.cnData, schema::product::DeleteStaged(ctx_.lngBrandID));
        PrepareCallTables();
        std::optional<VelthornError> bad;
        if (!list.active() || !StageChunkAttached(n, list)) bad = StageChunkByReading(n);
        MergeCalls();
        if (bad) throw *bad;
        AddNewPart(n);
        ctx_.cnData->CommitBatch();
        ctx_.progress.Show(Stage::AddingNewDone);
    });
    list.Finish();
}

void Bulk::TransferPriceListAll() {
    ctx_.progress.Show(Stage::Transferring);
    ctx_.progress.Pump();
    ExecuteSql(*ctx_.cnData, schema::product::DeleteStaged(ctx_.lngBrandID));
    PrepareCallTables();

    sql::Recordset& rsList = *ctx_.rsList;
    OpenSql(rsList, *ctx_.cnPriceList, schema::pricelist::SelectSecondPassRows());
    const int32_t total = rsList.RecordCount();
    RowBatch calls = CallBatch();
    int32_t counter = 0;
    schema::pricelist::ListRow row;
    while (!rsList.isEOF()) {
        // The sale price is taken as listed, 0 included; replacement and alternate numbers play
        // no part in this pass.
        row = ReadListRow(rsList, ListColumns::SecondPass, QStringLiteral("PriceListAll"),
                          counter + 1);
        AddCalls(calls, row, counter, false);
        ++counter;
        if (counter % batchRows_ == 0 || counter == total)
            ShowProgress(Stage::ChangingPricesAll, 0, counter, total, row, kThreeBlanks);
        rsList.MoveNext();
    }
    rsList.Close();
    calls.Flush();
    MergeCalls();
    AddNewPart(0);
    ctx_.progress.Show(Stage::AddingNewDone);
}

}  // namespace velthorn::merge
