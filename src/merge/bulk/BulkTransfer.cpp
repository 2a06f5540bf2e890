// The transfer passes of the bulk engine. The rows of a chunk are read once and staged as calls
// (a list row's own number, its replacement and its alternate), the part rows each call finds
// are matched in one statement, and every column a call writes is set from the last call that
// writes it, per target table: what the rows would have written one after another, since within
// a chunk no part is added and the same rows are found all along. Calls that find nothing are
// staged for adding in the order they were made.
#include "base/Error.h"
#include "base/Text.h"
#include "form/Texts.h"
#include "form/frmCorvatel.h"
#include "keys/FindNumbers.h"
#include "merge/ListRows.h"
#include "merge/bulk/BulkEngine.h"
#include "schema/PriceListStatements.h"
#include "schema/ProductStatements.h"
#include "schema/SqlValues.h"
#include "schema/TableNames.h"
#include "schema/Versions.h"
#include "sql/Recordset.h"
#include "sql/TransactionGuard.h"

namespace velthorn {

namespace bulk = schema::bulk;
using schema::Amount;
using schema::Num;
using schema::Quote;

namespace {
const QString kThreeBlanks = QStringLiteral("   ");

// The calls a list row makes: slot 0 its own number, 1 its replacement, 2 its alternate.
int64_t OrdOf(int64_t rowIndex, int slot) {
    return rowIndex * 3 + slot;
}
}  // namespace

void frmCorvatel::BulkPrepareCallTables() {
    const schema::Dialect& dialect = *bulk_;
    for (const auto& [table, columns] : {std::pair{"vt_calls", &bulk::CallColumns()},
                                         {"vt_match", &bulk::MatchColumns()},
                                         {"vt_win", &bulk::WinnerColumns()}}) {
        ExecuteSql(*cnData, bulk::DropWork(dialect, table));
        ExecuteSql(*cnData, bulk::CreateWork(dialect, table, *columns));
    }
    // The calls that found nothing are told by their missing matches.
    ExecuteSql(*cnData, bulk::IndexWork(dialect, "vt_match", "ord"));
}

merge::RowBatch frmCorvatel::BulkCallBatch() {
    return merge::RowBatch(bulk_->RowsPerInsert(static_cast<int>(bulk::CallColumns().size())),
                           [this](const std::vector<QStringList>& rows) {
                               ExecuteSql(*cnData, bulk::InsertRows(bulk_->Work("vt_calls"), rows));
                           });
}

void frmCorvatel::BulkShowProgress(const QString& stage, int32_t counter, int32_t total,
                                   const schema::pricelist::ListRow& row, const QString& gap) {
    view_.SetText(Control::txtQTY,
                  stage + QString::number(merge::Percent(counter, total)) + texts::kPercent);
    view_.SetText(Control::txtPartNO,
                  merge::PartLine(row.kind, row.partNO, row.tName, row.model, gap));
    view_.DoEvents();
}

void frmCorvatel::BulkAddCalls(merge::RowBatch& calls, const schema::pricelist::ListRow& row,
                               int64_t rowIndex, bool withSlots) {
    const bool byFind = Version().searchByFindNumber();
    // The Thai search key is made only where a call writes it; a name too long for one fails
    // the call that would, which the merge finds out.
    QString thaiKey;
    if (!Version().findTexts()) {
        try {
            thaiKey = keys::MakeThaiFind(row.tName);
        } catch (const VelthornError& error) {
            thaiKeyFailures_.push_back({OrdOf(rowIndex, 0), error.message()});
        }
    }
    // What every call of the row writes alike is made once.
    const QString eName = Quote(row.eName), tName = Quote(row.tName), model = Quote(row.model),
                  import = Quote(row.import), price = Amount(row.price), sale = Amount(row.sale),
                  eFind = Quote(merge::FindText(row.eName, row.model)),
                  tFind = Quote(merge::FindText(row.tName, row.model)), tKey = Quote(thaiKey);
    const auto add = [&](int slot, const QString& kind, const QString& number, const QString& lAtNO,
                         const QString& lKind, const QString& altNO, const QString& aKind) {
        calls.Add({Num(OrdOf(rowIndex, slot)), Quote(kind), Quote(number),
                   Quote(byFind ? keys::MakeFindNO(number) : QString()), Quote(lAtNO), Quote(lKind),
                   Quote(altNO), Quote(aKind), eName, tName, model, import, price, sale, eFind,
                   tFind, tKey});
    };
    add(0, row.kind, row.partNO, row.lAtNO, row.lKind, row.altNO, row.aKind);
    if (!withSlots) return;
    if (!row.lAtNO.isEmpty() && row.lAtNO != row.partNO)
        add(1, row.lKind, row.lAtNO, QString(), QString(), QString(), QString());
    if (!row.altNO.isEmpty() && row.altNO != row.partNO)
        add(2, row.aKind, row.altNO, QString(), QString(), QString(), QString());
}

void frmCorvatel::BulkMergeCalls() {
    const schema::Dialect& dialect = *bulk_;
    const schema::VersionInfo& version = Version();
    const int32_t b = lngBrandID;
    sql::TransactionGuard batch(*cnData);
    ExecuteSql(*cnData, bulk::InsertMatches(dialect, b, version.searchByFindNumber()));

    // A part row that cannot be read, or a Thai name too long for its key on a row that takes
    // it, stops the merge at its list row: the rows before it are merged, it is not.
    int64_t stopAt = -1;
    QString stopReason;
    {
        sql::Recordset first;
        OpenSql(first, *cnData, bulk::SelectFirstUnreadableMatch(dialect));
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
        OpenSql(takes, *cnData, bulk::SelectUnprotectedMatchesOfRow(dialect, ord));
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
        ExecuteSql(*cnData, bulk::DeleteCallsFrom(dialect, "vt_calls", stopAt));
        ExecuteSql(*cnData, bulk::DeleteCallsFrom(dialect, "vt_match", stopAt));
    }

    const bool findTexts = version.findTexts();
    const schema::PriceColumns prices = version.priceColumns();
    using Sets = std::vector<bulk::WinnerAssignment>;
    struct Target {
        QString table, key;
        Sets sets;
        int32_t brandFilter;
    };
    const QString pta = schema::Pta(b);
    const QString id = QStringLiteral("PartID");
    const QString all;  // the prices' group
    // Per table, every column a call writes, with the group whose last call gives its value.
    Sets ptaSets = {{"slatno", "lAtNO", "slatno"}};
    if (findTexts) {
        ptaSets.insert(ptaSets.end(), {{"ename", "EFind", "efind"},
                                       {"ename", "EName", "ename"},
                                       {"tname", "TFind", "tfind"},
                                       {"tname", "TName", "tname"}});
    } else {
        ptaSets.insert(ptaSets.end(), {{"ename", "EName", "ename"},
                                       {"tname", "IndTName", "tkey"},
                                       {"tname", "TName", "tname"}});
    }
    ptaSets.insert(ptaSets.end(), {{"model", "Model", "model"},
                                   {"imp", "Import", "imp"},
                                   {all, prices.price, "price"},
                                   {all, prices.sale, "sale"}});
    Sets altSets = {{all, "APrice", "price"}};
    if (version.altSale()) altSets.push_back({all, "ASale", "sale"});
    const std::vector<Target> targets = {
        {pta, id, ptaSets, 0},
        {"MovementStock",
         id,
         {{"ename", "EName", "ename"}, {"tname", "TName", "tname"}, {"model", "Model", "model"}},
         b},
        {"SPG",
         id,
         {{"ename", "EName", "ename"},
          {"tname", "TName", "tname"},
          {"model", "Model", "model"},
          {all, "Price", "price"}},
         b},
        {"Price", id, {{"tname", "TName", "tname"}, {"model", "Model", "model"}}, b},
        {"Sale", id, {{"tname", "TName", "tname"}, {"model", "Model", "model"}}, b},
        {schema::Alt(b), QStringLiteral("AltID"), altSets, 0},
    };
    ExecuteSql(*cnData, bulk::ClearWork(dialect, "vt_win"));
    ExecuteSql(*cnData, bulk::InsertWinners(dialect));
    for (const Target& target : targets) {
        ExecuteSql(*cnData, bulk::UpdateFromWinners(dialect, target.table, target.key, target.sets,
                                                    target.brandFilter));
    }
    {
        sql::Recordset counts;
        OpenSql(counts, *cnData, bulk::SelectMatchCounts(dialect));
        summary_.partsUpdated += counts.Field(QStringLiteral("Matched")).raw().toLongLong();
        summary_.protectedUpdated += counts.Field(QStringLiteral("Protected")).raw().toLongLong();
        counts.Close();
    }
    ExecuteSql(*cnData, bulk::StageUnmatched(dialect, b));
    batch.Commit();
    if (stopAt >= 0) throw VelthornError(stopReason);
}

void frmCorvatel::BulkTransferPriceList() {
    view_.SetText(Control::txtQTY, texts::kTransferring + strBrand);
    view_.DoEvents();
    ForEachChunk([&](int16_t n) {
        RenewDataConnection();
        ExecuteSql(*cnData, schema::product::DeleteStaged(lngBrandID));
        BulkPrepareCallTables();

        OpenSql(*rsList, *cnPriceList, schema::pricelist::SelectChunkForTransfer(n));
        const int32_t total = rsList->RecordCount();
        const QString table = schema::Chunk(n);
        const QString stage = texts::kChangingPrices + strBrand + QStringLiteral("_") +
                              QString::number(n) + QStringLiteral("  ");
        merge::RowBatch calls = BulkCallBatch();
        int32_t counter = 0;
        std::optional<VelthornError> bad;
        schema::pricelist::ListRow row;
        while (!rsList->isEOF()) {
            try {
                row = merge::ReadListRow(*rsList, merge::ListColumns::Transfer, table, counter + 1);
            } catch (const VelthornError& error) {
                bad = error;  // the rows before it are merged first
                break;
            }
            if (row.sale.units() == 0) row.sale = row.price;
            BulkAddCalls(calls, row, counter, true);
            ++counter;
            ++summary_.listRows;
            if (counter % merge::kBulkBatchRows == 0)
                BulkShowProgress(stage, counter, total, row, kThreeBlanks);
            rsList->MoveNext();
        }
        rsList->Close();
        calls.Flush();
        if (counter % merge::kBulkBatchRows != 0)
            BulkShowProgress(stage, counter, total, row, kThreeBlanks);
        BulkMergeCalls();
        if (bad) throw *bad;
        BulkAddNewPart(n);
        view_.SetText(Control::txtQTY, texts::kAddingNew + strBrand + texts::kHundredPercent);
    });
}

void frmCorvatel::BulkTransferPriceListAll() {
    view_.SetText(Control::txtQTY, texts::kTransferring + strBrand);
    view_.DoEvents();
    ExecuteSql(*cnData, schema::product::DeleteStaged(lngBrandID));
    BulkPrepareCallTables();

    OpenSql(*rsList, *cnPriceList, schema::pricelist::SelectSecondPassRows());
    const int32_t total = rsList->RecordCount();
    const QString stage = texts::kChangingPrices + strBrand + texts::kAllSuffix;
    merge::RowBatch calls = BulkCallBatch();
    int32_t counter = 0;
    schema::pricelist::ListRow row;
    while (!rsList->isEOF()) {
        // The sale price is taken as listed, 0 included; replacement and alternate numbers play
        // no part in this pass.
        row = merge::ReadListRow(*rsList, merge::ListColumns::SecondPass,
                                 QStringLiteral("PriceListAll"), counter + 1);
        BulkAddCalls(calls, row, counter, false);
        ++counter;
        if (counter % merge::kBulkBatchRows == 0 || counter == total)
            BulkShowProgress(stage, counter, total, row, kThreeBlanks);
        rsList->MoveNext();
    }
    rsList->Close();
    calls.Flush();
    BulkMergeCalls();
    BulkAddNewPart(0);
    view_.SetText(Control::txtQTY, texts::kAddingNew + strBrand + texts::kHundredPercent);
}

}  // namespace velthorn
