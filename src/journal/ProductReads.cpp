/*
 * Reads the product database as it stands now, for the journal's reports. Each read builds a
 * statement with the journal's statement builders, renders it as literal text in the connection's
 * dialect, opens a recordset on it, and closes it before returning. PriceColumnsOf reads the
 * version row to name the price columns that ReadPart then reads. PartsNumbered turns a part
 * number into part identifiers. ColumnValues yields column-value pairs in the form
 * CountRowsHolding takes.
 */
#include "journal/ProductReads.h"

#include <QRegularExpression>
#include <algorithm>

#include "schema/JournalStatements.h"
#include "schema/ProductStatements.h"
#include "schema/Versions.h"
#include "sql/Recordset.h"

namespace velthorn::journal {

namespace sj = schema::journal;

bool IsPartTable(const QString& table) {
    // The pattern is anchored and case-sensitive, so "Pta5" matches, while "Pta" with no digits,
    // "pta5" or "Pta5x" do not.
    static const QRegularExpression kPartTable(QStringLiteral("^Pta[0-9]+$"));
    return kPartTable.match(table).hasMatch();
}

schema::PriceColumns PriceColumnsOf(sql::Connection& connection) {
    sql::Recordset version;
    version.Open(schema::product::SelectVersion(), connection);
    // With no version row the text is empty; when FindVersion finds no version for the text, the
    // part table is taken to use Price and Sale.
    const QString text = version.isEOF() ? QString() : version.Field(QStringLiteral("Ver")).text();
    version.Close();
    if (const schema::VersionInfo* info = schema::FindVersion(text)) return info->priceColumns();
    return {QStringLiteral("Price"), QStringLiteral("Sale")};
}

QString PartFacts::Number() const {
    // For example, kind "AB" with partNO "123" gives "AB-123", and an empty kind gives "123".
    return kind.isEmpty() ? partNO : kind + QStringLiteral("-") + partNO;
}

QString PartFacts::Name() const {
    return tName.isEmpty() ? eName : tName;
}

PartFacts ReadPart(sql::Connection& connection, const QString& table, int64_t partId,
                   const schema::PriceColumns& prices) {
    const QStringList columns = {QStringLiteral("Kind"),
                                 QStringLiteral("PartNO"),
                                 QStringLiteral("EName"),
                                 QStringLiteral("TName"),
                                 QStringLiteral("Model"),
                                 prices.price,
                                 prices.sale};
    sql::Recordset row;
    row.Open(
        schema::LiteralText(
            sj::SelectRow(table, columns,
                          {{QStringLiteral("PartID"), QVariant(static_cast<qlonglong>(partId))}}),
            connection.dialect()),
        connection);
    PartFacts facts;
    // When no row has that PartID, found stays false and every text field stays empty.
    if (!row.isEOF()) {
        const auto text = [&row](const QString& column) {
            // Each value is turned into its shown text and trimmed, so surrounding spaces never
            // reach the report.
            return sql::StoredValue::FromVariant(row.Field(column).raw()).Shown().trimmed();
        };
        facts.found = true;
        facts.kind = text(columns[0]);
        facts.partNO = text(columns[1]);
        facts.eName = text(columns[2]);
        facts.tName = text(columns[3]);
        facts.model = text(columns[4]);
        facts.price = text(columns[5]);
        facts.sale = text(columns[6]);
    }
    row.Close();
    return facts;
}

std::vector<int64_t> PartsNumbered(sql::Connection& connection, const QString& table,
                                   const QString& part) {
    std::vector<std::vector<sj::ColumnValue>> keys = {{{QStringLiteral("PartNO"), part}}};
    // For example, "AB-123" is looked up as PartNO "AB-123" and again as Kind "AB" with PartNO
    // "123". A dash at the start, as in "-5", gives only the first lookup.
    const qsizetype dash = part.indexOf(u'-');
    if (dash > 0) {
        keys.push_back({{QStringLiteral("Kind"), part.left(dash)},
                        {QStringLiteral("PartNO"), part.mid(dash + 1)}});
    }
    std::vector<int64_t> ids;
    for (const auto& key : keys) {
        sql::Recordset rows;
        rows.Open(schema::LiteralText(sj::SelectRow(table, {QStringLiteral("PartID")}, key),
                                      connection.dialect()),
                  connection);
        for (; !rows.isEOF(); rows.MoveNext()) {
            const int64_t id = rows.Field(QStringLiteral("PartID")).int32();
            // An id found by both lookups is kept once, in the order it was first found.
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        }
        rows.Close();
    }
    return ids;
}

std::vector<schema::journal::ColumnValue> ColumnValues(const RowChange& change, bool after,
                                                       bool keysOnly, bool keysToo) {
    std::vector<schema::journal::ColumnValue> values;
    for (const ColumnChange& column : change.columns) {
        // If keysOnly is true and keysToo is false, both tests skip every column, so nothing is
        // returned.
        if (keysOnly && !column.key) continue;
        if (!keysToo && column.key) continue;
        values.push_back({column.column, (after ? column.after : column.before).ToVariant()});
    }
    return values;
}

int64_t CountRowsHolding(sql::Connection& connection, const QString& table,
                         const std::vector<schema::journal::ColumnValue>& holding) {
    sql::Recordset count;
    count.Open(
        schema::LiteralText(schema::journal::CountRows(table, holding), connection.dialect()),
        connection);
    // No result row counts as zero rows.
    const int64_t rows = count.isEOF() ? 0 : count.Field(QStringLiteral("Rows")).int32();
    count.Close();
    return rows;
}

}  // namespace velthorn::journal
