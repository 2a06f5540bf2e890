/*
 * Builds the SQL text of the bulk engine's statements: work-table definitions, the transfer that
 * matches calls to part rows and writes winning values back, the staging of unmatched calls, the
 * checks and the regrouping. Work-table names come from dialect.Work and column types from
 * TypeName. The column lists fix the value order of each work table's rows, since InsertValues
 * gives no column names. InsertWinners reads vt_match, which InsertMatches fills, and
 * UpdateFromWinners reads vt_win, so they run in that order.
 */
#include "schema/BulkStatements.h"

#include <algorithm>

#include "schema/SqlValues.h"
#include "schema/TableNames.h"

namespace velthorn::schema::bulk {

namespace {

// SQLite, embedded or through its ODBC driver.
bool Sqlite(const Dialect& dialect) {
    return dialect.system() == System::SqliteFile || dialect.system() == System::SqliteOdbc;
}

QString TypeName(const Dialect& dialect, WorkType type) {
    // SQLite through ODBC is folded into the embedded case, so both get the same types.
    switch (Sqlite(dialect) ? System::SqliteFile : dialect.system()) {
        case System::SqliteFile:
            switch (type) {
                case WorkType::Int:
                    return QStringLiteral("INTEGER");
                case WorkType::Key:
                case WorkType::Seq:
                    // In SQLite an INTEGER PRIMARY KEY column is the rowid, so a row inserted
                    // without it gets the next number; that is what makes Seq count up.
                    return QStringLiteral("INTEGER PRIMARY KEY");
                case WorkType::Text:
                    return QStringLiteral("TEXT");
                case WorkType::Amount:
                    return QStringLiteral("NUMERIC");
            }
            break;
        case System::PostgreSql:
            switch (type) {
                case WorkType::Int:
                    return QStringLiteral("integer");
                case WorkType::Key:
                    return QStringLiteral("integer PRIMARY KEY");
                case WorkType::Seq:
                    return QStringLiteral("bigserial PRIMARY KEY");
                case WorkType::Text:
                    return QStringLiteral("text");
                case WorkType::Amount:
                    return QStringLiteral("numeric(19,4)");
            }
            break;
        // Every system other than SQLite and PostgreSQL gets these SQL Server types.
        default:
            switch (type) {
                case WorkType::Int:
                    return QStringLiteral("int NULL");
                case WorkType::Key:
                    return QStringLiteral("int PRIMARY KEY");
                case WorkType::Seq:
                    return QStringLiteral("bigint IDENTITY(1,1) PRIMARY KEY");
                case WorkType::Text:
                    return QStringLiteral("nvarchar(max)");
                case WorkType::Amount:
                    return QStringLiteral("decimal(19,4)");
            }
            break;
    }
    // Reached only for a type outside the enum; the column then has an empty type name.
    return QString();
}

// {3, 7} gives "3, 7".
QString Joined(const std::vector<int32_t>& ids) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(ids.size()));
    for (int32_t id : ids)
        texts << Num(id);
    return texts.join(QStringLiteral(", "));
}

// Rows of three values, the first always 0 (group rows and factory links).

// A call (or list row) finds a part row by its number (or find number), and by its kind code
// too where it has one.
QString FindsPart(const QString& part, const QString& number, const QString& kind, bool byFind) {
    // FindsPart("p", "c.num", "c.kind", false) gives "p.PartNO = c.num AND (c.kind = '' OR p.Kind
    // = c.kind)": an empty kind code matches a part row of any kind.
    return part + (byFind ? QStringLiteral(".FPartNO = ") : QStringLiteral(".PartNO = ")) + number +
           " AND (" + kind + " = '' OR " + part + ".Kind = " + kind + ")";
}

}  // namespace

// ord is the call's own number; the other columns follow in the order a call's row of values must
// have.
const std::vector<WorkColumn>& CallColumns() {
    static const std::vector<WorkColumn> columns = {
        {"ord", WorkType::Key},      {"kind", WorkType::Text},   {"num", WorkType::Text},
        {"find", WorkType::Text},    {"slatno", WorkType::Text}, {"slkind", WorkType::Text},
        {"saltno", WorkType::Text},  {"sakind", WorkType::Text}, {"ename", WorkType::Text},
        {"tname", WorkType::Text},   {"model", WorkType::Text},  {"imp", WorkType::Text},
        {"price", WorkType::Amount}, {"sale", WorkType::Amount}, {"efind", WorkType::Text},
        {"tfind", WorkType::Text},   {"tkey", WorkType::Text},
    };
    return columns;
}

// ord is a plain Int, not a key, because one call can find several part rows and so appears once
// per row found.
const std::vector<WorkColumn>& MatchColumns() {
    static const std::vector<WorkColumn> columns = {
        {"ord", WorkType::Int}, {"PartID", WorkType::Int}, {"UpRec", WorkType::Int}};
    return columns;
}

// The empty name, last, is the price group; WinnerColumn maps it to o_all.
const std::vector<QString>& WinnerGroups() {
    static const std::vector<QString> groups = {QStringLiteral("slatno"), QStringLiteral("ename"),
                                                QStringLiteral("tname"),  QStringLiteral("model"),
                                                QStringLiteral("imp"),    QString()};
    return groups;
}

QString WinnerColumn(const QString& callColumn) {
    // "ename" gives "o_ename"; the empty name gives "o_all".
    return QStringLiteral("o_") + (callColumn.isEmpty() ? QStringLiteral("all") : callColumn);
}

// The call columns a winner hands on to the part it won, under "v_" and the column's name.
const std::vector<WorkColumn>& WinnerValueColumns() {
    static const std::vector<WorkColumn> columns = {
        {"slatno", WorkType::Text}, {"ename", WorkType::Text}, {"efind", WorkType::Text},
        {"tname", WorkType::Text},  {"tfind", WorkType::Text}, {"tkey", WorkType::Text},
        {"model", WorkType::Text},  {"imp", WorkType::Text},   {"price", WorkType::Amount},
        {"sale", WorkType::Amount},
    };
    return columns;
}

QString WinnerValue(const QString& callColumn) {
    return QStringLiteral("v_") + callColumn;
}

const std::vector<WorkColumn>& WinnerColumns() {
    // The names are kept in a static, so the const char* each WorkColumn holds stays valid for the
    // program's life.
    static const std::vector<QByteArray> names = [] {
        std::vector<QByteArray> list;
        for (const QString& group : WinnerGroups())
            list.push_back(WinnerColumn(group).toLatin1());
        for (const WorkColumn& value : WinnerValueColumns())
            list.push_back(WinnerValue(QString::fromLatin1(value.name)).toLatin1());
        return list;
    }();
    // PartID first, then one Int column per group (o_…), then the v_ columns with the types of
    // WinnerValueColumns; i - groups maps an index back into that list.
    static const std::vector<WorkColumn> columns = [] {
        std::vector<WorkColumn> list = {{"PartID", WorkType::Key}};
        const size_t groups = WinnerGroups().size();
        for (size_t i = 0; i < names.size(); ++i) {
            list.push_back({names[i].constData(),
                            i < groups ? WorkType::Int : WinnerValueColumns()[i - groups].type});
        }
        return list;
    }();
    return columns;
}

const std::vector<WorkColumn>& StagedColumns() {
    // seq is left to the table (Seq), so it follows the insertion order that CopyStaged sets.
    static const std::vector<WorkColumn> columns = {
        {"seq", WorkType::Seq},     {"kind", WorkType::Text},  {"partno", WorkType::Text},
        {"lkind", WorkType::Text},  {"latno", WorkType::Text}, {"akind", WorkType::Text},
        {"altno", WorkType::Text},  {"ename", WorkType::Text}, {"tname", WorkType::Text},
        {"model", WorkType::Text},  {"imp", WorkType::Text},   {"price", WorkType::Amount},
        {"sale", WorkType::Amount},
    };
    return columns;
}

const std::vector<WorkColumn>& KeyColumns() {
    static const std::vector<WorkColumn> columns = {
        {"id", WorkType::Key}, {"kind", WorkType::Text}, {"val", WorkType::Text}};
    return columns;
}

const std::vector<WorkColumn>& IdColumns() {
    static const std::vector<WorkColumn> columns = {{"id", WorkType::Key}};
    return columns;
}

const std::vector<WorkColumn>& CheckColumns() {
    static const std::vector<WorkColumn> columns = {
        {"ord", WorkType::Key}, {"kind", WorkType::Text}, {"num", WorkType::Text}};
    return columns;
}

QString DropWork(const Dialect& dialect, const char* table) {
    return "DROP TABLE IF EXISTS " + dialect.Work(table);
}

QString IndexWork(const Dialect& dialect, const char* table, const char* column) {
    // "vt_match" and "ord" give an index named vt_match_ord; the index name uses the raw table
    // name, the ON clause dialect.Work's.
    return QStringLiteral("CREATE INDEX %1_%2 ON %3 (%2)")
        .arg(QLatin1String(table), QLatin1String(column), dialect.Work(table));
}

QString CreateWork(const Dialect& dialect, const char* table,
                   const std::vector<WorkColumn>& columns) {
    QStringList definitions;
    for (const WorkColumn& column : columns)
        definitions << QLatin1String(column.name) + u' ' + TypeName(dialect, column.type);
    // SQLite and PostgreSQL declare the table temporary; every other system gets a plain CREATE
    // TABLE under the name dialect.Work gives.
    const QString create = Sqlite(dialect) ? QStringLiteral("CREATE TEMP TABLE ")
                           : dialect.system() == System::PostgreSql
                               ? QStringLiteral("CREATE TEMPORARY TABLE ")
                               : QStringLiteral("CREATE TABLE ");
    return create + dialect.Work(table) + " (" + definitions.join(QStringLiteral(", ")) + ")";
}

QString ClearWork(const Dialect& dialect, const char* table) {
    return "DELETE FROM " + dialect.Work(table);
}

// --- the transfer

QString InsertMatches(const Dialect& dialect, int32_t brandId, bool byFind) {
    // One vt_match row per call and part row it finds: a call that finds two rows gives two, one
    // that finds none gives none, which StageUnmatched relies on. byFind switches both the call
    // column (find or num) and the part column (FPartNO or PartNO).
    return "INSERT INTO " + dialect.Work("vt_match") +
           " (ord, PartID, UpRec) SELECT c.ord, p.PartID, p.UpRec FROM " +
           dialect.Work("vt_calls") + " c JOIN " + Pta(brandId) + " p ON " +
           FindsPart(QStringLiteral("p"),
                     byFind ? QStringLiteral("c.find") : QStringLiteral("c.num"),
                     QStringLiteral("c.kind"), byFind);
}

QString SelectFirstUnreadableMatch(const Dialect& dialect) {
    // A match is unreadable where UpRec is null or outside the 16-bit signed range, or PartID is
    // null; MIN over no rows gives null.
    return "SELECT MIN(ord) AS ord FROM " + dialect.Work("vt_match") +
           " WHERE UpRec IS NULL OR PartID IS NULL OR UpRec < -32768 OR UpRec > 32767";
}

QString DeleteCallsFrom(const Dialect& dialect, const char* table, int64_t ord) {
    // Removes the call at ord and every later call from the given work table.
    return "DELETE FROM " + dialect.Work(table) + " WHERE ord >= " + Num(ord);
}

QString SelectUnprotectedMatchesOfRow(const Dialect& dialect, int64_t ord) {
    // The window ord to ord + 2 covers the list row's three calls: its own number, its replacement
    // and its alternate.
    return "SELECT COUNT(*) AS Rows FROM " + dialect.Work("vt_match") +
           " WHERE UpRec = 0 AND ord >= " + Num(ord) + " AND ord < " + Num(ord + 3);
}

QString InsertWinners(const Dialect& dialect, const std::vector<WinnerAssignment>& assignments) {
    QStringList columns, winners, values, joins;
    for (const QString& group : WinnerGroups()) {
        columns << WinnerColumn(group);
        // A descriptive group's winner is the last unprotected match (UpRec = 0) whose call has a
        // non-empty value in that group's column; the price group takes the last match of any
        // kind. A part found by calls 4 (UpRec 0, ename 'A') and 7 (UpRec 0, ename '') gets
        // o_ename 4 and o_all 7.
        winners << (group.isEmpty()
                        ? QStringLiteral("MAX(m.ord)")
                        : "MAX(CASE WHEN m.UpRec = 0 AND c." + group + " <> '' THEN m.ord END)") +
                       " AS " + WinnerColumn(group);
    }
    // Each value the updates set, from its group's winning call: the calls are joined once here
    // instead of once per table written.
    std::vector<QString> groups, taken;
    for (const WinnerAssignment& assignment : assignments) {
        // A call column is carried once even when several assignments name it, under the group of
        // its first assignment.
        if (std::find(taken.begin(), taken.end(), assignment.callColumn) != taken.end()) continue;
        taken.push_back(assignment.callColumn);
        auto found = std::find(groups.begin(), groups.end(), assignment.group);
        // One LEFT JOIN of vt_calls per group used, aliased c0, c1 and so on in first-seen order,
        // on that group's winner; a null winner gives null values.
        if (found == groups.end()) {
            groups.push_back(assignment.group);
            found = std::prev(groups.end());
            const QString alias = 'c' + QString::number(groups.size() - 1);
            joins << " LEFT JOIN " + dialect.Work("vt_calls") + ' ' + alias + " ON " + alias +
                         ".ord = g." + WinnerColumn(assignment.group);
        }
        columns << WinnerValue(assignment.callColumn);
        values << 'c' + QString::number(found - groups.begin()) + '.' + assignment.callColumn;
    }
    // The group columns, then the values, in the order of the column list after PartID.
    QStringList outer;
    for (const QString& group : WinnerGroups())
        outer << "g." + WinnerColumn(group);
    outer << values;
    return "INSERT INTO " + dialect.Work("vt_win") + " (PartID, " +
           columns.join(QStringLiteral(", ")) + ") SELECT g.PartID, " +
           outer.join(QStringLiteral(", ")) + " FROM (SELECT m.PartID, " +
           winners.join(QStringLiteral(", ")) + " FROM " + dialect.Work("vt_match") + " m JOIN " +
           dialect.Work("vt_calls") + " c ON c.ord = m.ord GROUP BY m.PartID) g" +
           joins.join(QString());
}

QString UpdateFromWinners(const Dialect& dialect, const QString& table, const QString& keyColumn,
                          const std::vector<WinnerAssignment>& assignments, int32_t brandId) {
    // SQL Server names the target again in its FROM, under an alias; SQLite and PostgreSQL join
    // the other tables to the target itself.
    const bool aliased = dialect.system() == System::SqlServer;
    // The target is named t only on SQL Server; elsewhere columns are qualified by the table's own
    // name.
    const QString target = aliased ? QStringLiteral("t") : table;
    // A column whose group has no winner for the row keeps its value.
    QStringList sets, differs;
    for (const WinnerAssignment& assignment : assignments) {
        const QString winner = "w." + WinnerColumn(assignment.group);
        const QString value = "w." + WinnerValue(assignment.callColumn);
        const QString current = target + '.' + assignment.column;
        // A group with no winner (null) leaves the column at its current value.
        sets << (aliased ? target + "." : QString()) + assignment.column + " = CASE WHEN " +
                    winner + " IS NULL THEN " + current + " ELSE " + value + " END";
        // A row counts as differing where some group has a winner and the column is null or holds
        // another value: a current 'A' and a winning 'A' leave the row out.
        differs << "(" + winner + " IS NOT NULL AND (" + current + " IS NULL OR " + current +
                       " <> " + value + "))";
    }
    // SQL Server updates the alias through FROM table t JOIN vt_win; the other systems put vt_win
    // in an UPDATE … FROM and join it in the WHERE.
    const QString joins = aliased ? " FROM " + table + " t JOIN " + dialect.Work("vt_win") +
                                        " w ON w.PartID = t." + keyColumn + " WHERE "
                                  : " FROM " + dialect.Work("vt_win") +
                                        " w WHERE w.PartID = " + table + "." + keyColumn + " AND ";
    // The key is also looked up among the winners on its own: SQLite then walks the winners
    // and finds each row by its index, instead of reading the whole table.
    const QString brand =
        (brandId != 0 ? target + ".BrandID = " + Num(brandId) + " AND " : QString()) + target +
        "." + keyColumn + " IN (SELECT PartID FROM " + dialect.Work("vt_win") + ") AND ";
    // A row that holds the values already is left as it is.
    return "UPDATE " + (aliased ? target : table) + " SET " + sets.join(QStringLiteral(", ")) +
           joins + brand + "(" + differs.join(QStringLiteral(" OR ")) + ")";
}

QString SelectMatchCounts(const Dialect& dialect) {
    // Matched counts match rows, not calls; COALESCE turns the null SUM of an empty vt_match into
    // 0.
    return "SELECT COUNT(*) AS Matched, COALESCE(SUM(CASE WHEN UpRec <> 0 THEN 1 ELSE 0 END), 0) "
           "AS Protected FROM " +
           dialect.Work("vt_match");
}

QString StageUnmatched(const Dialect& dialect, int32_t brandId) {
    // The insert has no column list, so the values follow PriceList's column order: brand, number,
    // kind, then the rest. Only calls with no vt_match row are staged, in ord order.
    return "INSERT INTO PriceList SELECT " + Num(brandId) +
           ", c.num, c.kind, c.slatno, c.slkind, c.saltno, c.sakind, c.ename, c.tname, c.model, "
           "c.imp, c.price, c.sale FROM " +
           dialect.Work("vt_calls") + " c WHERE NOT EXISTS (SELECT 1 FROM " +
           dialect.Work("vt_match") + " m WHERE m.ord = c.ord) ORDER BY c.ord";
}

// --- adding the staged parts

QString CopyStaged(const Dialect& dialect, int32_t brandId) {
    // seq is left out so that the table numbers the rows in PartNO order.
    return "INSERT INTO " + dialect.Work("vt_staged") +
           " (kind, partno, lkind, latno, akind, altno, ename, tname, model, imp, price, sale) "
           "SELECT Kind, PartNO, lKind, lAtNO, AKind, AltNO, EName, TName, Model, Import, Price, "
           "Sale FROM PriceList WHERE BrandID = " +
           Num(brandId) + " ORDER BY PartNO";
}

QString SelectStagedCount(const Dialect& dialect) {
    return "SELECT COUNT(*) AS Staged FROM " + dialect.Work("vt_staged");
}

QString SelectStaged(const Dialect& dialect, int64_t afterSeq, int64_t lastSeq) {
    // The columns are renamed to PriceList's names; the window is afterSeq < seq <= lastSeq, so 0
    // and 500 give rows 1 to 500.
    return "SELECT seq, kind AS Kind, partno AS PartNO, lkind AS lKind, latno AS lAtNO, "
           "akind AS AKind, altno AS AltNO, ename AS EName, tname AS TName, model AS Model, "
           "imp AS Import, price AS Price, sale AS Sale FROM " +
           dialect.Work("vt_staged") + " WHERE seq > " + Num(afterSeq) +
           " AND seq <= " + Num(lastSeq) + " ORDER BY seq";
}

QString SelectFirstParts(const Dialect& dialect, int32_t brandId, bool byFind) {
    // A key that finds no part row gives no result row.
    return "SELECT k.id AS id, MIN(p.PartID) AS PartID FROM " + dialect.Work("vt_keys") +
           " k JOIN " + Pta(brandId) + " p ON " +
           FindsPart(QStringLiteral("p"), QStringLiteral("k.val"), QStringLiteral("k.kind"),
                     byFind) +
           " GROUP BY k.id";
}

// The identifiers come first (a CROSS JOIN keeps SQLite from reading the whole link table for a
// few hundred of them).
QString SelectGroupRowsOf(const Dialect& dialect, int32_t brandId) {
    // In SQLite a CROSS JOIN keeps its join order, so vt_ids is read first. IsPart is 1 where the
    // alternate is a part row of the brand.
    return "SELECT a.PartID AS PartID, a.AltID AS AltID, CASE WHEN p.PartID IS NULL THEN 0 ELSE 1 "
           "END AS IsPart FROM " +
           dialect.Work("vt_ids") + " i CROSS JOIN " + AltG(brandId) + " a LEFT JOIN " +
           Pta(brandId) + " p ON p.PartID = a.AltID WHERE a.PartID = i.id";
}

QString SelectFactoryLinksOf(const Dialect& dialect, int32_t brandId) {
    // The inner join with Fac leaves out links whose FacID is not in Fac.
    return "SELECT f.PartID AS PartID, x.FacID AS FacID FROM " + dialect.Work("vt_ids") +
           " i CROSS JOIN " + FacD(brandId) +
           " f JOIN Fac x ON f.FacID = x.FacID WHERE f.PartID = i.id";
}

QString DeletePoolIds(const QString& series, const std::vector<int32_t>& ids) {
    return "Delete From OldID Where NameID = " + Quote(series) + " And OldID In (" + Joined(ids) +
           ")";
}

QString DeleteStagedRowsBefore(const Dialect& dialect, int32_t brandId, int64_t seq) {
    // A brand row is removed where a staged row before seq has its part number and either an empty
    // kind code or the row's kind code.
    return "DELETE FROM PriceList WHERE BrandID = " + Num(brandId) + " AND EXISTS (SELECT 1 FROM " +
           dialect.Work("vt_staged") + " s WHERE s.seq < " + Num(seq) +
           " AND s.partno = PriceList.PartNO AND (s.kind = '' OR s.kind = PriceList.Kind))";
}

QString DeleteGroupRowsOf(int32_t brandId, const std::vector<int32_t>& partIds) {
    return "Delete From " + AltG(brandId) + " Where PartID In (" + Joined(partIds) + ")";
}

QString DeleteFactoryLinksOf(int32_t brandId, const std::vector<int32_t>& partIds) {
    return "Delete From " + FacD(brandId) + " Where PartID In (" + Joined(partIds) + ")";
}

// --- the checks

QString SelectStoredForChecks(const Dialect& dialect, int32_t brandId, const PriceColumns& prices,
                              bool byFind) {
    // The MIN subquery picks the part's first row, so each vt_check row gives exactly one result
    // row; the LEFT JOIN keeps a row whose part is missing, with Found null.
    return "SELECT c.ord AS ord, p.PartID AS Found, p." + prices.price + " AS StoredPrice, p." +
           prices.sale + " AS StoredSale FROM " + dialect.Work("vt_check") + " c LEFT JOIN " +
           Pta(brandId) + " p ON p.PartID = (SELECT MIN(q.PartID) FROM " + Pta(brandId) +
           " q WHERE " +
           FindsPart(QStringLiteral("q"), QStringLiteral("c.num"), QStringLiteral("c.kind"),
                     byFind) +
           ") ORDER BY c.ord";
}

// --- the reorganisation of the groups

QString SelectExistingGroupRows(int32_t brandId) {
    // Only group rows whose alternate is a part row of the brand are read.
    return "SELECT a.PartID AS PartID, a.AltID AS AltID FROM " + AltG(brandId) + " a JOIN " +
           Pta(brandId) + " p ON p.PartID = a.AltID";
}

QString SelectAllFactoryLinks(int32_t brandId) {
    return "SELECT f.PartID AS PartID, x.FacID AS FacID FROM " + FacD(brandId) +
           " f JOIN Fac x ON f.FacID = x.FacID";
}

QString SelectWorkListInOrder() {
    // AltGX has the same name for every brand.
    return QStringLiteral("Select PartID From AltGX Order By PartID");
}

QString DeleteGroupRowsOfParts(int32_t brandId) {
    // Removes the group rows of every part of the brand with a PartID above 0.
    return "Delete From " + AltG(brandId) + " Where PartID In (Select PartID From " + Pta(brandId) +
           " Where PartID > 0)";
}

QString DeleteFactoryLinksOfParts(int32_t brandId) {
    return "Delete From " + FacD(brandId) + " Where PartID In (Select PartID From " + Pta(brandId) +
           " Where PartID > 0)";
}

}  // namespace velthorn::schema::bulk
