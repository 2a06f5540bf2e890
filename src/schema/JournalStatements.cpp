/*
 * Holds the SQL text of the run journal, of the product-table reads for change capture, and of the
 * undo statements. Journal statements are fixed strings with ? placeholders, in the binding order
 * the header lists; product-table statements splice in table names as given. The undo builders
 * return a BoundStatement whose values list follows its placeholders. Text and values therefore
 * grow together: SET values first, then key and still-holding conditions, then any guard.
 */
#include "schema/JournalStatements.h"

namespace velthorn::schema::journal {

namespace {
// The column order here is the RunColumn enum's order, and both run selects share it; adding or
// moving a column means changing both, or readers index the wrong column.
const QString kRunSelect = QStringLiteral(
    "SELECT run, kind, undoes, started, ended, outcome, product, engine, list_name, list_size, "
    "list_sha256, list_rows, rows_seen, unseen_why, parts_updated, protected_updated, "
    "inserted_own, inserted_replacement, inserted_alternate, groups_rewritten, second_pass_rows, "
    "report_lines, put_back, left_alone, added_removed, added_kept FROM runs");
}  // namespace

// Each statement is returned on its own so they can be executed one at a time.
QStringList CreateJournal() {
    return {
        // What the file is: a journal of this tool's, of which format.
        QStringLiteral("CREATE TABLE about (name TEXT PRIMARY KEY, value TEXT)"),
        // One row per run that wrote (an update run, or an undo).
        QStringLiteral(
            "CREATE TABLE runs (run INTEGER PRIMARY KEY, kind TEXT NOT NULL, undoes INTEGER, "
            "started TEXT NOT NULL, ended TEXT, outcome TEXT, product TEXT, engine TEXT, "
            "list_name TEXT, list_size INTEGER, list_sha256 TEXT, list_rows INTEGER, "
            "rows_seen INTEGER NOT NULL DEFAULT 1, unseen_why TEXT, parts_updated INTEGER, "
            "protected_updated INTEGER, inserted_own INTEGER, inserted_replacement INTEGER, "
            "inserted_alternate INTEGER, groups_rewritten INTEGER, second_pass_rows INTEGER, "
            "report_lines INTEGER, put_back INTEGER, left_alone INTEGER, added_removed INTEGER, "
            "added_kept INTEGER)"),
        // One row per row of the product a run changed, with its columns' values before and
        // after packed in one entry (each value of the kind the product held it): one insert
        // per row changed, not one per column.
        QStringLiteral(
            "CREATE TABLE changes (id INTEGER PRIMARY KEY, run INTEGER NOT NULL, tbl TEXT NOT "
            "NULL, key_columns TEXT NOT NULL, key_value BLOB NOT NULL, op TEXT NOT NULL, "
            "copies INTEGER NOT NULL DEFAULT 1, vals BLOB NOT NULL, "
            "UNIQUE (run, tbl, key_value))"),
        // The writes of one product transaction each, packed, as a run appended them before
        // the product committed them; folded into `changes` when the journal is read.
        QStringLiteral("CREATE TABLE pending (seq INTEGER PRIMARY KEY, run INTEGER NOT NULL, "
                       "tables BLOB NOT NULL, writes BLOB NOT NULL)"),
        // The lines of the change report a run showed.
        QStringLiteral(
            "CREATE TABLE report_lines (run INTEGER NOT NULL, line INTEGER NOT NULL, new_part "
            "TEXT, code TEXT, name TEXT, model TEXT, old_price TEXT, new_price TEXT, "
            "PRIMARY KEY (run, line))"),
        // A run's tables as they were before its first write, where no hook showed its changes
        // (compared with them after its last; kept only until then, or for a killed run).
        ImagesTable(),
    };
}

// Kept separate so that this one table can be added to a journal of the earlier format without
// recreating the others.
QString ImagesTable() {
    return QStringLiteral("CREATE TABLE images (run INTEGER PRIMARY KEY, image BLOB NOT NULL)");
}

// The format is stored as the about row named 'format'; its value is read here, inserted once, or
// updated.
QString SelectFormat() {
    return QStringLiteral("SELECT value FROM about WHERE name = 'format'");
}

QString UpdateFormat() {
    return QStringLiteral("UPDATE about SET value = ? WHERE name = 'format'");
}

QString InsertFormat() {
    return QStringLiteral("INSERT INTO about (name, value) VALUES ('format', ?)");
}

// run is left to the INTEGER PRIMARY KEY to assign. ended, outcome and the counts stay NULL until
// EndRun, and rows_seen takes its default of 1.
QString BeginRun() {
    return QStringLiteral(
        "INSERT INTO runs (kind, undoes, started, product, engine, list_name, list_size, "
        "list_sha256) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
}

// Binds the reason first, then the run.
QString SetRunUnseen() {
    return QStringLiteral("UPDATE runs SET rows_seen = 0, unseen_why = ? WHERE run = ?");
}

QString EndRun() {
    return QStringLiteral(
        "UPDATE runs SET ended = ?, outcome = ?, list_rows = ?, parts_updated = ?, "
        "protected_updated = ?, inserted_own = ?, inserted_replacement = ?, inserted_alternate "
        "= ?, groups_rewritten = ?, second_pass_rows = ?, report_lines = ?, put_back = ?, "
        "left_alone = ?, added_removed = ?, added_kept = ? WHERE run = ?");
}

// A NULL outcome marks a run that EndRun never reached; this labels all of them stopped at once.
QString StopUnendedRuns() {
    return QStringLiteral("UPDATE runs SET outcome = 'stopped' WHERE outcome IS NULL");
}

QString SelectRuns() {
    return kRunSelect + QStringLiteral(" ORDER BY run");
}

QString SelectRun() {
    return kRunSelect + QStringLiteral(" WHERE run = ?");
}

// Only undo runs that finished count; a stopped undo is not listed.
QString SelectUndoneBy() {
    return QStringLiteral(
        "SELECT run FROM runs WHERE kind = 'undo' AND undoes = ? AND outcome = 'finished' "
        "ORDER BY run");
}

QString InsertPending() {
    return QStringLiteral("INSERT INTO pending (run, tables, writes) VALUES (?, ?, ?)");
}

// An entry qualifies when a later entry of its run exists or its run finished. Example: unfinished
// run 3 with entries seq 5 and 6 yields 5 only; once run 3 finishes, 6 qualifies too. LIMIT 1
// hands entries out one at a time, oldest seq first.
QString SelectFirstFoldable() {
    return QStringLiteral(
        "SELECT seq, run, tables, writes FROM pending AS p WHERE seq < (SELECT max(seq) FROM "
        "pending AS q WHERE q.run = p.run) OR EXISTS (SELECT 1 FROM runs AS r WHERE r.run = "
        "p.run AND r.outcome = 'finished') ORDER BY seq LIMIT 1");
}

// The newest entry of one run, which SelectFirstFoldable holds back while that run is unfinished.
QString SelectLastPendingOfRun() {
    return QStringLiteral(
        "SELECT seq, tables, writes FROM pending WHERE run = ? ORDER BY seq DESC LIMIT 1");
}

QString DeletePending() {
    return QStringLiteral("DELETE FROM pending WHERE seq = ?");
}

QString SelectAnyChangeOfRun() {
    return QStringLiteral("SELECT 1 FROM changes WHERE run = ? LIMIT 1");
}

// UNIQUE (run, tbl, key_value) makes this return at most one row. A second InsertChange for the
// same triple violates the constraint; UpdateChange rewrites the existing row by id instead.
QString SelectChangeId() {
    return QStringLiteral(
        "SELECT id, op, copies, vals FROM changes WHERE run = ? AND tbl = ? AND key_value = ?");
}

QString InsertChange() {
    return QStringLiteral(
        "INSERT INTO changes (run, tbl, key_columns, key_value, op, copies, vals) VALUES (?, ?, "
        "?, ?, ?, ?, ?)");
}

QString UpdateChange() {
    return QStringLiteral("UPDATE changes SET op = ?, copies = ?, vals = ? WHERE id = ?");
}

QString DeleteChange() {
    return QStringLiteral("DELETE FROM changes WHERE id = ?");
}

// ORDER BY id returns a run's changes in the order they were inserted.
QString SelectChangesOfRun() {
    return QStringLiteral(
        "SELECT id, tbl, key_columns, key_value, op, copies, vals FROM changes WHERE run = ? "
        "ORDER BY id");
}

QString CountChangesOfRun() {
    return QStringLiteral("SELECT count(*) FROM changes WHERE run = ?");
}

// DISTINCT collapses the tables of all runs into one list.
QString SelectChangedTables() {
    return QStringLiteral("SELECT DISTINCT tbl FROM changes ORDER BY tbl");
}

// Ordered by run, so a row's history reads from the oldest run first.
QString SelectChangesOfRow() {
    return QStringLiteral(
        "SELECT id, run, tbl, key_columns, key_value, op, copies, vals FROM changes WHERE tbl = ? "
        "AND key_value = ? ORDER BY run");
}

// By id, that is, in the order the changes were recorded.
QString SelectKeysHolding() {
    return QStringLiteral("SELECT key_value, vals FROM changes WHERE tbl = ? ORDER BY id");
}

QString InsertReportLine() {
    return QStringLiteral(
        "INSERT INTO report_lines (run, line, new_part, code, name, model, old_price, new_price) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
}

QString SelectReportLines() {
    return QStringLiteral(
        "SELECT line, new_part, code, name, model, old_price, new_price FROM report_lines WHERE "
        "run = ? ORDER BY line");
}

// Reads only the main schema's catalogue, so tables of any attached database are not listed.
QString SelectProductTables() {
    return QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table'");
}

QString SelectColumnsOf() {
    return QStringLiteral("SELECT name FROM pragma_table_info(?1, 'main') ORDER BY cid");
}

// The table name is spliced in unquoted, so it must already be written as the database expects.
QString SelectWholeTable(const QString& table) {
    return QStringLiteral("SELECT * FROM ") + table;
}

// WHERE 1 = 0 returns no row but still describes the columns.
QString SelectNoRow(const QString& table) {
    return QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1 = 0");
}

// SQL Server creates a table from a query with SELECT INTO; the other systems use CREATE TABLE AS.
QString CopyTable(const Dialect& dialect, const QString& table, const QString& copy) {
    if (dialect.system() == System::SqlServer)
        return QStringLiteral("SELECT * INTO %1 FROM %2").arg(copy, table);
    return QStringLiteral("CREATE TABLE %1 AS SELECT * FROM %2").arg(copy, table);
}

// EXCEPT compares whole rows and returns each distinct row once, so a row that appears twice in
// `table` but once in `other` is not returned. Both sides need the same columns in the same order,
// as a copy made by CopyTable has.
QString RowsOnlyIn(const QString& table, const QString& other) {
    return QStringLiteral("SELECT * FROM %1 EXCEPT SELECT * FROM %2").arg(table, other);
}

QString DropCopy(const QString& copy) {
    return QStringLiteral("DROP TABLE ") + copy;
}

// run is the primary key, so a second image for the same run replaces the first.
QString InsertImage() {
    return QStringLiteral("INSERT OR REPLACE INTO images (run, image) VALUES (?, ?)");
}

QString SelectImage() {
    return QStringLiteral("SELECT image FROM images WHERE run = ?");
}

QString DeleteImage() {
    return QStringLiteral("DELETE FROM images WHERE run = ?");
}

// --- undo

namespace {

// "a = ? AND b IS NULL", the values taken into `values`.
QString Conditions(const std::vector<ColumnValue>& columns, QVariantList& values) {
    // Example: {a: 1, b: null} gives "a = ? AND b IS NULL" and appends 1 only, because IS NULL
    // takes no placeholder. Values are appended after those already bound, never put in their
    // place.
    QStringList parts;
    for (const ColumnValue& column : columns) {
        if (column.value.isNull()) {
            parts << column.column + QStringLiteral(" IS NULL");
        } else {
            parts << column.column + QStringLiteral(" = ?");
            values << column.value;
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

void AddGuard(QString& text, QVariantList& values, const Guard& guard) {
    // With no condition, nothing is added to either the text or the values.
    if (guard.condition.isEmpty()) return;
    text += QStringLiteral(" AND ") + guard.condition;
    values << guard.values;
}

}  // namespace

// Compares PartID with the bound id; the guard holds while the part table has no identifier beyond
// it.
Guard NoPartAbove(const QString& partTable, qint64 id) {
    return {QStringLiteral("NOT EXISTS (SELECT 1 FROM ") + partTable +
                QStringLiteral(" WHERE PartID > ?)"),
            {QVariant(id)}};
}

Guard NoPartWith(const QString& partTable, qint64 id) {
    return {QStringLiteral("NOT EXISTS (SELECT 1 FROM ") + partTable +
                QStringLiteral(" WHERE PartID = ?)"),
            {QVariant(id)}};
}

// Takes no value and holds only while the part table is empty.
Guard NoPartAtAll(const QString& partTable) {
    return {QStringLiteral("NOT EXISTS (SELECT 1 FROM ") + partTable + QStringLiteral(")"), {}};
}

BoundStatement PutBackColumns(const QString& table, const std::vector<ColumnValue>& key,
                              const std::vector<ColumnValue>& set,
                              const std::vector<ColumnValue>& stillHolding, const Guard& guard) {
    BoundStatement statement;
    QStringList assignments;
    // The SET values go first because their placeholders come first in the text.
    for (const ColumnValue& column : set) {
        assignments << column.column + QStringLiteral(" = ?");
        statement.values << column.value;
    }
    // Key and still-holding columns are all equality or IS NULL tests, so a row that no longer
    // holds the run's values is left alone and the update affects zero rows. Example: key {id: 7},
    // set {Price: 5}, still holding {Price: 9} gives "UPDATE t SET Price = ? WHERE id = ? AND
    // Price = ?", bound to 5, 7, 9.
    std::vector<ColumnValue> where = key;
    where.insert(where.end(), stillHolding.begin(), stillHolding.end());
    statement.text = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                     assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                     Conditions(where, statement.values);
    AddGuard(statement.text, statement.values, guard);
    return statement;
}

BoundStatement PutBackRow(const QString& table, const std::vector<ColumnValue>& row,
                          const std::vector<ColumnValue>& key, const Guard& guard) {
    BoundStatement statement;
    QStringList columns, marks;
    for (const ColumnValue& column : row) {
        columns << column.column;
        marks << QStringLiteral("?");
        statement.values << column.value;
    }
    // INSERT ... SELECT with no FROM lets a WHERE clause decide whether the single row is inserted
    // at all, which a VALUES list cannot do.
    statement.text = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                     columns.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ") +
                     marks.join(QStringLiteral(", "));
    QStringList conditions;
    // With an empty key no existence test is made, so the row goes in beside any equal rows.
    if (!key.empty()) {
        conditions << QStringLiteral("NOT EXISTS (SELECT 1 FROM ") + table +
                          QStringLiteral(" WHERE ") + Conditions(key, statement.values) +
                          QStringLiteral(")");
    }
    // Guard values follow the key's, matching the order in the text: row values, then key values,
    // then guard values.
    if (!guard.condition.isEmpty()) {
        conditions << guard.condition;
        statement.values << guard.values;
    }
    if (!conditions.isEmpty())
        statement.text += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return statement;
}

BoundStatement InsertRow(const QString& table, const std::vector<ColumnValue>& row) {
    BoundStatement statement;
    QStringList columns, marks;
    for (const ColumnValue& column : row) {
        columns << column.column;
        marks << QStringLiteral("?");
        statement.values << column.value;
    }
    // No condition of any kind is attached: the row is always inserted.
    statement.text = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                     columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                     marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    return statement;
}

BoundStatement DeleteRows(const QString& table, const std::vector<ColumnValue>& holding,
                          const Guard& guard) {
    BoundStatement statement;
    // Every row matching all the values is deleted, not just one.
    statement.text = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") +
                     Conditions(holding, statement.values);
    AddGuard(statement.text, statement.values, guard);
    return statement;
}

BoundStatement CountRows(const QString& table, const std::vector<ColumnValue>& holding) {
    BoundStatement statement;
    // The alias Rows names the single result column.
    statement.text = QStringLiteral("SELECT COUNT(*) AS Rows FROM ") + table +
                     QStringLiteral(" WHERE ") + Conditions(holding, statement.values);
    return statement;
}

BoundStatement SelectRow(const QString& table, const QStringList& columns,
                         const std::vector<ColumnValue>& key) {
    BoundStatement statement;
    // The columns are written in the order given.
    statement.text = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                     QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") +
                     Conditions(key, statement.values);
    return statement;
}

}  // namespace velthorn::schema::journal
