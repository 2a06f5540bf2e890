#pragma once
// Statements run straight through SQLite's own interface, on the handle of Qt's driver: the
// multi-row inserts of the bulk engine carry thousands of values, which Qt would bind one name at
// a time and SQLite would otherwise parse from their text on every batch. Each shape is prepared
// once per connection and bound with the statement's values, as the short statements are through
// Qt. Available only where Qt and this program share one SQLite library.
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <unordered_map>

#include "sql/SqlShape.h"

struct sqlite3_stmt;

namespace velthorn::sql {

class NativeStatements {
  public:
    NativeStatements() = default;
    ~NativeStatements();
    NativeStatements(const NativeStatements&) = delete;
    NativeStatements& operator=(const NativeStatements&) = delete;

    // Whether this build may use the handle of Qt's SQLite driver.
    static bool Available();

    // Runs a statement that returns no rows; gives the rows it changed. Raises with SQLite's
    // message when it fails (the statement's own changes undone, as SQLite does).
    qint64 Execute(const QSqlDatabase& db, const SqlShape& shape);

    // Whether the shape can be bound at all (SQLite caps the parameters of one statement).
    bool Fits(const QSqlDatabase& db, const SqlShape& shape) const;

    // Lets every prepared statement go; done before the link closes or changes hands.
    void Clear();

  private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    std::unordered_map<QString, std::unique_ptr<sqlite3_stmt, Finalizer>> prepared_;
};

}  // namespace velthorn::sql
