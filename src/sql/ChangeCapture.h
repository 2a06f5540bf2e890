#pragma once
// What a product connection changes, seen as SQLite makes it: SQLite's pre-update hook hands
// every row's values before and after to a RowChangeSink, its commit hook lets the sink make them
// durable before the commit, and its roll-back hook tells it they never happened. The connection
// tells it of savepoints and failed statements (SQLite's hooks do not), attaches it each time it
// opens and detaches it before it closes. Only the product's own tables count: the temporary
// schema, other attached databases and the work tables (vt_...) are passed over.
//
// The hooks need this program and Qt to share one SQLite built with the pre-update hook (Linux).
// Elsewhere, and on an ODBC connection, a sink that reads tables itself is handed the connection
// before its first write (it compares what the tables held later); any other sink is told that
// the changes are unseen.
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "sql/RowChangeSink.h"
#include "sql/UpdateTarget.h"

struct sqlite3;

namespace velthorn::sql {

class Connection;

class ChangeCapture {
  public:
    explicit ChangeCapture(RowChangeSink& sink) : sink_(&sink) {}
    ~ChangeCapture();
    ChangeCapture(const ChangeCapture&) = delete;
    ChangeCapture& operator=(const ChangeCapture&) = delete;

    // Whether this build can see a SQLite connection's row changes at all.
    static bool Available();

    // The connection is open: `sqlite` is its SQLite handle where this build may use it, null
    // for any other connection (`backend` names it for the sink's message).
    void Attach(Connection& connection, sqlite3* sqlite, const QString& backend);
    // Before the connection closes (its work committed or undone already).
    void Detach();
    // A statement that may write is about to run on the connection.
    void BeforeWrite() {
        if (reading_ && !tablesTaken_ && sink_) {
            tablesTaken_ = true;
            sink_->BeforeFirstWrite(*reading_);
        }
    }

    // The transaction's events the hooks do not see, told by the connection.
    void SavepointBegun(int number) {
        if (sink_) sink_->SavepointBegun(number);
    }
    void SavepointReleased(int number) {
        if (sink_) sink_->SavepointReleased(number);
    }
    void SavepointRolledBack(int number) {
        if (sink_) sink_->SavepointRolledBack(number);
    }
    // A statement begins: its text tells which columns an UPDATE of it may change.
    void StatementStarts(const QString& sql) {
        statement_ = sql;
        statementRead_ = false;
        maskTable_ = nullptr;
        if (sink_) sink_->StatementStarts();
    }
    void StatementUndone() {
        if (sink_) sink_->StatementUndone();
    }
    // The sink goes: nothing reaches it from now on, whoever still holds the capture.
    void Forget();

    // Hook entry points (SQLite calls them through plain functions).
    void OnChange(int operation, const char* database, const char* table);
    int OnCommit();
    void OnRollback();

  private:
    struct Table {
        std::string key;  // the name as SQLite hands it over
        QString name;
        QStringList columns;
        bool passedOver = false;
    };
    void Unhook();
    void HandOver(int operation, const char* database, const char* table);
    // Per column of `table`, whether the statement at hand may change it; null when every
    // column may (not an UPDATE of it that could be read).
    const std::vector<char>* ColumnsSet(const Table& table);
    const Table& TableNamed(const char* name);
    void ReadTables();

    RowChangeSink* sink_;
    sqlite3* sqlite_ = nullptr;
    // A connection without hooks whose tables the sink reads, and whether it has read them.
    Connection* reading_ = nullptr;
    bool tablesTaken_ = false;
    std::unordered_map<std::string, Table> tables_;  // read once: a run changes no table's shape
    bool tablesRead_ = false;
    const Table* last_ = nullptr;  // the table of the last change: most come in a row
    bool lost_ = false;            // a change could not be handed over: no commit then
    // The statement at hand, read at its first update.
    QString statement_;
    bool statementRead_ = false;
    std::optional<UpdateTarget> target_;
    const Table* maskTable_ = nullptr;
    std::vector<char> mask_;
};

}  // namespace velthorn::sql
