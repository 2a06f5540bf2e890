#pragma once
// Every statement of the run journal: those of the journal file itself (a SQLite file of the
// tool's own, bound through SQLite's interface), the two that read a product file's tables for
// the change capture, and those that put a run's rows back in the product database (undo), each
// with its check that the row still holds what the run left there.
#include <QString>
#include <QStringList>
#include <vector>

#include "schema/BoundStatement.h"
#include "schema/Dialect.h"

namespace velthorn::schema::journal {

// --- the journal file
// The tables of an empty journal, each statement on its own.
QStringList CreateJournal();
QString ImagesTable();  // added to a journal of the format before
QString SelectFormat();
QString InsertFormat();
QString UpdateFormat();
QString BeginRun();      // kind, undoes, started, product, engine, list name, size, sha256
QString SetRunUnseen();  // why, run
QString EndRun();        // ended, outcome, list rows, the eight counts, the four undo counts, run
QString StopUnendedRuns();  // runs a killed program never ended
QString SelectRuns();       // every run, oldest first (the columns of RunOf)
QString SelectRun();        // run
QString SelectUndoneBy();   // the finished undo runs of a run: run
QString InsertPending();    // run, the tables and the writes of an entry
// The oldest entry that is not the last of a run that did not finish: seq, run, tables, writes.
QString SelectFirstFoldable();
QString SelectLastPendingOfRun();  // run: seq, tables, writes
QString DeletePending();           // seq
QString SelectAnyChangeOfRun();    // run: a row when the run holds a change
QString SelectChangeId();          // run, table, key: id, operation, copies, values
QString InsertChange();            // run, table, key columns, key, operation, copies, values
QString UpdateChange();            // operation, copies, values, id
QString DeleteChange();            // id
QString SelectChangesOfRun();      // run: id, table, key columns, key, operation, copies, values
QString CountChangesOfRun();       // run
QString SelectChangedTables();     // every table a run changed
QString SelectChangesOfRow();  // table, key: id, run, table, key columns, key, operation, copies,
                               // values
QString SelectKeysHolding();   // table: the key and the values of every change of its rows
QString InsertReportLine();    // run, line, new, code, name, model, old price, new price
QString SelectReportLines();   // run, by line
QString InsertImage();         // run, image: a run's tables as they were before it wrote
QString SelectImage();         // run: image
QString DeleteImage();         // run
// A run row's columns, in the order SelectRuns and SelectRun give them.
enum RunColumn {
    kRun,
    kKind,
    kUndoes,
    kStarted,
    kEnded,
    kOutcome,
    kProduct,
    kEngine,
    kListName,
    kListSize,
    kListSha256,
    kListRows,
    kRowsSeen,
    kUnseenWhy,
    kPartsUpdated,
    kProtectedUpdated,
    kInsertedOwn,
    kInsertedReplacement,
    kInsertedAlternate,
    kGroupsRewritten,
    kSecondPassRows,
    kReportLines,
    kPutBack,
    kLeftAlone,
    kAddedRemoved,
    kAddedKept,
    kRunColumnCount
};

// --- a product file's tables, read for the change capture (SQLite)
QString SelectProductTables();
QString SelectColumnsOf();  // the table: its column names in order
// --- a product's table read whole, where no hook shows its changes (compared before and after)
QString SelectWholeTable(const QString& table);
// ... or copied on the database itself, and compared there: no row of the table read twice, none
// returned but those that differ.
QString SelectNoRow(const QString& table);  // its columns only
QString CopyTable(const Dialect& dialect, const QString& table, const QString& copy);
QString RowsOnlyIn(const QString& table, const QString& other);  // what `other` lacks exactly
QString DropCopy(const QString& copy);

// --- a run's rows put back in the product database
// A value a key or a check compares with: `=` with a value, IS NULL with none.
struct ColumnValue {
    QString column;
    QVariant value;
};
// What a put-back also needs to hold (an identifier series' part table agreeing).
struct Guard {
    QString condition;  // with a ? per value
    QVariantList values;
};
// "no part of `partTable` has an identifier above `id`" / "... has the identifier `id`".
Guard NoPartAbove(const QString& partTable, qint64 id);
Guard NoPartWith(const QString& partTable, qint64 id);
Guard NoPartAtAll(const QString& partTable);

// Sets the columns back, on the row of the key that still holds what the run left.
BoundStatement PutBackColumns(const QString& table, const std::vector<ColumnValue>& key,
                              const std::vector<ColumnValue>& set,
                              const std::vector<ColumnValue>& stillHolding,
                              const Guard& guard = {});
// Adds a row back unless a row of its key is there (with no key: as a further copy).
BoundStatement PutBackRow(const QString& table, const std::vector<ColumnValue>& row,
                          const std::vector<ColumnValue>& key, const Guard& guard = {});
// Adds a row as it is.
BoundStatement InsertRow(const QString& table, const std::vector<ColumnValue>& row);
// Deletes the rows that hold exactly these values.
BoundStatement DeleteRows(const QString& table, const std::vector<ColumnValue>& holding,
                          const Guard& guard = {});
// How many rows hold exactly these values (one column, Rows).
BoundStatement CountRows(const QString& table, const std::vector<ColumnValue>& holding);
// The named columns of the rows of a key.
BoundStatement SelectRow(const QString& table, const QStringList& columns,
                         const std::vector<ColumnValue>& key);

}  // namespace velthorn::schema::journal
