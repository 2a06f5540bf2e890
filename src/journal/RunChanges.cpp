/*
 * Turns one run's journal into the changes workbook's content. It settles the run's last uncertain
 * entry, then walks the run's changes to part tables, listing added parts, changed text columns,
 * and price moves split into up and down with a count per per-cent band. Parts are named from the
 * product database as it is now where the row is still found there, and otherwise from the
 * journal.
 */
#include "journal/RunChanges.h"

#include "journal/Settle.h"

#include "journal/ProductReads.h"
#include "schema/Currency.h"

namespace velthorn::journal {

// At the boundaries, -10 falls in band 1, 0 and 5 in band 3, 10 in band 4 and 20 in band 5; no per
// cent at all goes to the last band.
int BandOf(std::optional<double> percent) {
    if (!percent) return kPriceBands - 1;
    const double p = *percent;
    if (p < -10) return 0;
    if (p < -5) return 1;
    if (p < 0) return 2;
    if (p <= 5) return 3;
    if (p <= 10) return 4;
    if (p <= 20) return 5;
    return 6;
}

namespace {

// A stored amount in plain decimal ("2825.5"); the value as it is where it is no amount.
QString AmountText(const sql::StoredValue& value) {
    // A null value shows as empty; a value the currency type cannot take, with any exception,
    // falls back to its own shown text.
    if (value.isNull()) return QString();
    try {
        return schema::Currency::FromVariant(value.ToVariant()).toString();
    } catch (...) {
        return value.Shown();
    }
}

// Parses a shown amount back to units; text that is no amount gives none.
std::optional<int64_t> Units(const QString& amount) {
    try {
        return schema::Currency::FromText(amount).units();
    } catch (...) {
        return std::nullopt;
    }
}

QString ValueAfter(const RowChange& change, const QString& column, const QString& now) {
    const ColumnChange* value = change.Column(column);
    return value ? value->after.Shown() : now;
}

}  // namespace

RunChanges ChangesOfRun(JournalStore& store, sql::Connection& connection, int64_t run) {
    RunChanges changes;
    changes.run = store.Run(run).value_or(RunRecord{});
    changes.report = store.ReportLinesOf(run);
    const schema::PriceColumns prices = PriceColumnsOf(connection);
    // Settled before the changes are read, so the uncertain last entry is already folded in or
    // dropped when ChangesOf returns.
    SettleLastEntry(store, run, connection);
    for (const RowChange& change : store.ChangesOf(run)) {
        if (!IsPartTable(change.table)) continue;
        if (change.operation == Operation::Insert) {
            const auto value = [&change](const char* column) {
                const ColumnChange* c = change.Column(QLatin1String(column));
                return c ? c->after.Shown().trimmed() : QString();
            };
            const QString kind = value("Kind");
            const QString tName = value("TName");
            const ColumnChange* price = change.Column(prices.price);
            const ColumnChange* sale = change.Column(prices.sale);
            changes.added.push_back(
                {kind.isEmpty() ? value("PartNO") : kind + QStringLiteral("-") + value("PartNO"),
                 tName.isEmpty() ? value("EName") : tName, value("Model"), value("lAtNO"),
                 price ? AmountText(price->after) : QString(),
                 sale ? AmountText(sale->after) : QString()});
            continue;
        }
        if (change.operation != Operation::Update) continue;
        const std::vector<sql::StoredValue> key = change.KeyValues();
        // Only rows keyed by one integer can be looked up again in the product; any other updated
        // row gives no texts and no price move.
        if (key.size() != 1 || key[0].kind() != sql::StoredValue::Kind::Integer) continue;
        const PartFacts now = ReadPart(connection, change.table, key[0].integer(), prices);
        const QString number = now.found ? now.Number() : change.KeyShown();
        for (const char* column : {"EName", "TName", "Model", "lAtNO"}) {
            if (const ColumnChange* c = change.Column(QLatin1String(column))) {
                changes.texts.push_back(
                    {number, QLatin1String(column), c->before.Shown(), c->after.Shown()});
            }
        }
        const ColumnChange* price = change.Column(prices.price);
        if (!price) continue;
        PriceMove move;
        move.number = number;
        const QString tName = ValueAfter(change, QStringLiteral("TName"), now.tName);
        move.name =
            tName.isEmpty() ? ValueAfter(change, QStringLiteral("EName"), now.eName) : tName;
        move.model = ValueAfter(change, QStringLiteral("Model"), now.model);
        move.oldPrice = AmountText(price->before);
        move.newPrice = AmountText(price->after);
        const ColumnChange* sale = change.Column(prices.sale);
        // With no change to the sale column, old and new sale both show its current value.
        move.oldSale = sale ? AmountText(sale->before) : now.sale;
        move.newSale = sale ? AmountText(sale->after) : now.sale;
        const std::optional<int64_t> before = Units(move.oldPrice), after = Units(move.newPrice);
        // 2000 units going to 2500 gives 25 %, band 6; an old price of 0, or one that is no
        // amount, leaves no per cent and also lands in band 6.
        if (before && after && *before != 0) {
            move.percent =
                static_cast<double>(*after - *before) * 100.0 / static_cast<double>(*before);
        }
        ++changes.bands[static_cast<size_t>(BandOf(move.percent))];
        // A move whose price on either side is no amount counts as up.
        const bool up = !before || !after || *after > *before;
        (up ? changes.up : changes.down).push_back(std::move(move));
    }
    return changes;
}

}  // namespace velthorn::journal
