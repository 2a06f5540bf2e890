#pragma once
// Where the row changes of a product connection go (a run's journal), with the transaction they
// belong to. A SQLite connection's changes are handed over by its ChangeCapture as SQLite makes
// them; where no hook shows them, a sink that reads tables is handed the connection before its
// first write, and finds them later by comparing.
#include <QString>
#include <QStringList>
#include <vector>

#include "sql/StoredValue.h"

namespace velthorn::sql {

class Connection;

// The values of one row as a write leaves it, read where they lie: most writes change few of
// a row's many columns, and only the columns asked for are copied.
class RowImage {
  public:
    // A value where it lies: its bytes (a text's or a blob's) last until the next call on the
    // image. A reader that packs the values copies each once.
    struct View {
        StoredValue::Kind kind = StoredValue::Kind::Null;
        int64_t integer = 0;
        double real = 0;
        const char* bytes = nullptr;
        qsizetype size = 0;
    };

    virtual ~RowImage() = default;
    virtual int count() const = 0;                     // the table's columns
    virtual StoredValue Before(int column) const = 0;  // an update's and a delete's
    virtual StoredValue After(int column) const = 0;   // an update's and an insert's
    virtual bool Changed(int column) const = 0;        // an update's: after differs from before
    // The same values as views; by default through Before and After.
    virtual View BeforeView(int column) const { return Hold(Before(column)); }
    virtual View AfterView(int column) const { return Hold(After(column)); }

  protected:
    View Hold(StoredValue value) const {
        held_ = std::move(value);
        return {held_.kind(), held_.integer(), held_.real(), held_.bytes().constData(),
                held_.bytes().size()};
    }

  private:
    mutable StoredValue held_;
};

enum class RowWrite { Update, Insert, Delete };

class RowChangeSink {
  public:
    virtual ~RowChangeSink() = default;

    // A row of `table` (whose columns are `columns`, in order) updated, added or deleted. An
    // update may have left every value as it was (SQLite writes such rows too): the sink tells.
    virtual void Record(RowWrite write, const QString& table, const QStringList& columns,
                        const RowImage& row) = 0;

    // --- the transaction around the changes
    // Savepoints are numbered by their depth, the first inside the outermost transaction 1.
    virtual void SavepointBegun(int number) = 0;
    virtual void SavepointReleased(int number) = 0;
    virtual void SavepointRolledBack(int number) = 0;
    // A statement begins; one that failed was undone by the database, its changes with it.
    virtual void StatementStarts() = 0;
    virtual void StatementUndone() = 0;
    // The database is about to commit: the changes of the transaction are made durable first.
    // False when they could not be: the commit must not happen.
    virtual bool Committing() = 0;
    // The transaction was rolled back: its changes never happened.
    virtual void RolledBack() = 0;

    // The changes of this connection cannot be seen (its backend or this build gives no hook);
    // `why` says which.
    virtual void Unseen(const QString& why) = 0;

    // --- a connection without hooks
    // Whether the sink finds such a connection's changes itself, by reading its tables.
    virtual bool ReadsTables() const { return false; }
    // Before the first statement that may write after the connection opened. May not raise.
    virtual void BeforeFirstWrite(Connection&) {}
};

}  // namespace velthorn::sql
