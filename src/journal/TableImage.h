#pragma once
// What a run changed on a connection no hook shows (an ODBC driver's, or a build whose SQLite is
// Qt's own): the tables the run writes are read whole before its first write and again after its
// last, and compared row by row by each table's key. The image before is kept in the journal
// until then, so that the changes of a killed run can still be found.
//
// On a database server the image of a keyed table is a copy made there instead (vtj_TOKEN_TABLE),
// and the comparison runs there too: only the rows that differ come back, and nothing is held in
// this program meanwhile. The journal keeps the copies' names.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <unordered_map>
#include <vector>

#include "journal/RowChange.h"
#include "sql/Connection.h"

namespace velthorn::journal {

class TableImages {
  public:
    // Reads those of `tables` the database has, through the connection.
    static TableImages Read(sql::Connection& connection, const QStringList& tables);
    // The same, the keyed tables copied on the database itself (where its dialect may), each
    // under a name made of `token`. A failure drops the copies already made before it raises.
    static TableImages CopyThere(sql::Connection& connection, const QStringList& tables,
                                 const QString& token);

    // The image as the journal keeps it, and back (raises when it is damaged).
    QByteArray Encoded() const;
    static TableImages Decoded(const QByteArray& bytes);

    // What changed since the image was read: the tables read again and compared with it, a row
    // by its key (rows of a table whose whole row is its key counted alike). Uses the image up.
    std::vector<RowChange> ChangesSince(sql::Connection& connection);
    // Drops the copies on the database, once what changed is journalled (a copy that cannot be
    // dropped is left).
    void DropCopies(sql::Connection& connection);

    // The rows the image holds.
    size_t rows() const;

  private:
    struct Table {
        QString name;            // as the run names it
        QString copy;            // its copy on the database; empty: its rows are held here
        QStringList columns;     // as the database names them
        QStringList keyColumns;  // empty: the whole row is its key
        std::vector<int> keyAt;  // their positions
        // Keyed: the key's values, encoded, to the row's. Else: the row's to how many alike.
        std::unordered_map<QByteArray, QByteArray> rows;
        std::unordered_map<QByteArray, qint64> alike;
    };
    // The table's rows as they are now (or those `statement` selects of it), each handed over
    // with its values and their encoding.
    template <typename Each>
    static void ReadRows(sql::Connection& connection, const QString& table, QStringList* columns,
                         Each each, const QString& statement = QString());
    // The table's columns and its key, as the database names them (no row read).
    static Table Shaped(sql::Connection& connection, const QString& name);
    // Holds the rows `statement` selects of the table (all of it when empty): by key, or
    // counted alike where it has no key or holds one twice.
    static void Hold(sql::Connection& connection, Table& table, const QString& statement);
    // The table's key given up: the rows held by key are counted alike.
    static void Unkey(Table& table);
    static void Compare(sql::Connection& connection, Table& table, std::vector<RowChange>& out);
    // A copied table compared on the database: the rows either side lacks, matched by key (or,
    // where the database cannot compare them, the copy read whole and compared here).
    static void CompareCopy(sql::Connection& connection, Table& table, std::vector<RowChange>& out);
    static void CompareOnServer(sql::Connection& connection, Table& table,
                                std::vector<RowChange>& out);

    std::vector<Table> tables_;
};

}  // namespace velthorn::journal
