#pragma once
// Statements run straight through SQLite's own interface, on the handle of Qt's driver: the
// multi-row inserts of the bulk engine carry thousands of values, which Qt would bind one name at
// a time and SQLite would otherwise parse from their text on every batch. Each shape is prepared
// once per connection and bound with the statement's values, as the short statements are through
// Qt. Available only where Qt and this program share one SQLite library.
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <optional>
#include <unordered_map>

#include "sql/SqlShape.h"

struct sqlite3;
struct sqlite3_stmt;

namespace velthorn::sql {

// The handle of Qt's SQLite driver behind `db`, where this build may give it to SQLite's own
// calls (Qt and the program share one SQLite library); null elsewhere.
sqlite3* SqliteHandleOf(const QSqlDatabase& db);

class NativeStatements {
  public:
    NativeStatements() = default;
    ~NativeStatements();
    NativeStatements(const NativeStatements&) = delete;
    NativeStatements& operator=(const NativeStatements&) = delete;

    // Whether this build may use the handle of Qt's SQLite driver at all.
    static bool Available();

    // Runs a statement that returns no rows and gives the rows it changed; gives nothing, and runs
    // nothing, where there is no handle or the statement has more values than SQLite binds at
    // once. Raises with SQLite's message when it fails (the statement's own changes undone, as
    // SQLite does).
    std::optional<qint64> Execute(const QSqlDatabase& db, const SqlShape& shape);

    // Lets every prepared statement go; done before the link closes or changes hands.
    void Clear();

  private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    std::unordered_map<QString, std::unique_ptr<sqlite3_stmt, Finalizer>> prepared_;
};

}  // namespace velthorn::sql
