/*
 * Builds SQL text for reading an attached prepared price list from the product connection.
 * CreateListRows makes temp.vt_rows and CopyChunkRows fills it from a chunk table.
 * SelectFirstUnplainRow, SelectListRow, InsertCallsFromRows and SelectCheckCandidates then read
 * it. SelectFailedThaiKey reads the temp.vt_calls rows that InsertCallsFromRows writes. The vt_*
 * functions these statements call must already be registered on the connection, since only the
 * text is built here.
 */
#include "schema/AttachedListStatements.h"

#include <QStringList>
#include <QUrl>

#include "schema/PriceListStatements.h"
#include "schema/SqlValues.h"
#include "schema/TableNames.h"

namespace velthorn::schema::bulk {

namespace {
const QString kRows = QStringLiteral("temp.vt_rows");

// The columns a list row's reading checks as part numbers or kind codes; the other texts are
// names.
bool IsNumberColumn(const QString& column) {
    // Columns not named here, PartNew among them, are tested with vt_plain_text.
    static const QStringList numbers = {QStringLiteral("Kind"),  QStringLiteral("PartNO"),
                                        QStringLiteral("lKind"), QStringLiteral("lAtNO"),
                                        QStringLiteral("AKind"), QStringLiteral("AltNO")};
    return numbers.contains(column);
}

bool IsAmountColumn(const QString& column) {
    return column == QLatin1String("Price") || column == QLatin1String("Sale");
}

QStringList Columns(const QString& list) {
    // "a, b" becomes ["a", "b"].
    QStringList columns = list.split(u',');
    for (QString& column : columns)
        column = column.trimmed();
    return columns;
}

QString T(const char* column) {
    // The column name goes into the text as given, without quoting.
    return QStringLiteral("trim(%1)").arg(QLatin1String(column));
}
}  // namespace

QString AttachList(const QString& file) {
    // Read only, named by its URI: the product connection's transactions then take no lock that
    // would keep the list's own connection from writing its second-pass rows.
    const QString uri = "file:" + QString::fromLatin1(QUrl::toPercentEncoding(file, "/")) +
                        QStringLiteral("?mode=ro");
    return "ATTACH DATABASE " + Quote(uri) + " AS " + QLatin1String(kListSchema);
}

QString DetachList() {
    return "DETACH DATABASE " + QLatin1String(kListSchema);
}

QString CreateListRows(const QString& columns) {
    // r is the rowid. Rows inserted without it into this new table are numbered 1, 2, 3 and so on
    // in the order they are inserted.
    return "CREATE TEMP TABLE vt_rows (r INTEGER PRIMARY KEY, " + columns + ")";
}

QString CountChunkTable(int16_t chunk) {
    // Gives n as 0 or 1, matching the chunk table's name regardless of case.
    return "SELECT count(*) AS n FROM " + QLatin1String(kListSchema) +
           ".sqlite_master WHERE type = 'table' AND name = " + Quote(Chunk(chunk)) +
           " COLLATE NOCASE";
}

QString CopyChunkRows(const QString& columns, int16_t chunk) {
    return "INSERT INTO " + kRows + " (" + columns + ") " +
           pricelist::ChunkInListOrder(columns, QLatin1String(kListSchema) + u'.' + Chunk(chunk));
}

QString CheckOnlyColumnList() {
    // Keeps the check columns that are not transfer columns, in their check-list order.
    QStringList only = Columns(pricelist::CheckColumnList());
    for (const QString& column : Columns(pricelist::TransferColumnList()))
        only.removeAll(column);
    return only.join(QStringLiteral(", "));
}

QString SelectFirstUnplainRow(const QString& columns) {
    // A non-blank PartNO is always part of the test. MIN(r) is NULL when every row passes.
    QStringList plain = {QStringLiteral("trim(PartNO) <> ''")};
    for (const QString& column : Columns(columns)) {
        // The amount test is tried first, then the number test.
        const char* function = IsAmountColumn(column)   ? "vt_plain_amount"
                               : IsNumberColumn(column) ? "vt_plain_number"
                                                        : "vt_plain_text";
        plain << QStringLiteral("%1(%2)").arg(QLatin1String(function), column);
    }
    return "SELECT MIN(r) AS r FROM " + kRows + " WHERE NOT (" +
           plain.join(QStringLiteral(" AND ")) + ")";
}

QString SelectListRow(const QString& columns, int64_t r) {
    return "SELECT " + columns + " FROM " + kRows + " WHERE r = " + Num(r);
}

// Each row gives up to three calls, ordered (r - 1) * 3, +1 and +2. For r=4 these are 9 for its
// own number, 10 for the replacement and 11 for the alternate, so ord keeps both row order and
// slot order.
QString InsertCallsFromRows(bool byFind, bool thaiKey) {
    const auto find = [byFind](const QString& number) {
        return byFind ? "vt_findno(" + number + ")" : QStringLiteral("''");
    };
    // What every call of a row writes alike.
    const QString common =
        ", " + T("EName") + ", " + T("TName") + ", " + T("Model") + ", " + T("Import") +
        ", vt_amount(Price), CASE WHEN vt_units(Sale) = 0 THEN vt_amount(Price) ELSE "
        "vt_amount(Sale) END, trim(" +
        T("EName") + " || '  ' || " + T("Model") + "), trim(" + T("TName") + " || '  ' || " +
        T("Model") + "), " + (thaiKey ? "vt_thaikey(" + T("TName") + ")" : QStringLiteral("''")) +
        " FROM " + kRows;
    const QString own = "SELECT (r - 1) * 3, " + T("Kind") + ", " + T("PartNO") + ", " +
                        find(T("PartNO")) + ", " + T("lAtNO") + ", " + T("lKind") + ", " +
                        T("AltNO") + ", " + T("AKind") + common;
    // A replacement or alternate number counts where it is given and is not the row's own.
    const auto slot = [&](int number, const char* kind, const char* column) {
        // A slot's call leaves the four link columns empty. The slot is skipped when its trimmed
        // number is empty or equals the trimmed PartNO.
        return " UNION ALL SELECT (r - 1) * 3 + " + QString::number(number) + ", " + T(kind) +
               ", " + T(column) + ", " + find(T(column)) + ", '', '', '', ''" + common + " WHERE " +
               T(column) + " <> '' AND " + T(column) + " <> " + T("PartNO");
    };
    return "INSERT INTO temp.vt_calls (ord, kind, num, find, slatno, slkind, saltno, sakind, "
           "ename, tname, model, imp, price, sale, efind, tfind, tkey) " +
           own + slot(1, "lKind", "lAtNO") + slot(2, "AKind", "AltNO");
}

QString SelectFailedThaiKey() {
    // A NULL tkey marks a row whose vt_thaikey failed. Integer division gives back the row: ord 10
    // belongs to r = 10 / 3 + 1 = 4.
    return QStringLiteral("SELECT MIN(ord) AS ord FROM temp.vt_calls WHERE tkey IS NULL");
}

QString SelectCheckCandidates(int32_t brandId, const PriceColumns& prices, bool byFind,
                              int64_t afterRow, int limit) {
    // When matching by find numbers, the list's PartNO goes through vt_findno and is compared with
    // FPartNO; otherwise it is compared as trimmed text with PartNO.
    const QString number = byFind ? "vt_findno(" + T("c.PartNO") + ")" : T("c.PartNO");
    // Every column after the first gets its "c." prefix by replacing each ", ". This holds only
    // while CheckColumnList joins its names with ", ".
    return "SELECT c.r AS r, " + QStringLiteral("c.") +
           pricelist::CheckColumnList().replace(QStringLiteral(", "), QStringLiteral(", c.")) +
           ", p.PartID AS Found, p." + prices.price + " AS StoredPrice, p." + prices.sale +
           " AS StoredSale FROM " + kRows + " c LEFT JOIN " + Pta(brandId) +
           " p ON p.PartID = (SELECT MIN(q.PartID) FROM " + Pta(brandId) + " q WHERE q." +
           (byFind ? QStringLiteral("FPartNO") : QStringLiteral("PartNO")) + " = " + number +
           " AND (" + T("c.Kind") + " = '' OR q.Kind = " + T("c.Kind") + ")) WHERE c.r > " +
           Num(afterRow) + " AND (p.PartID IS NULL OR vt_units(p." + prices.price +
           ") IS NOT vt_units(c.Price) OR vt_units(p." + prices.sale +
           ") IS NOT vt_units(c.Sale)) ORDER BY c.r LIMIT " + QString::number(limit);
}

}  // namespace velthorn::schema::bulk
