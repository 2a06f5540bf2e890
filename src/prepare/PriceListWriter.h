#pragma once
// A prepared price-list file, written as the update run reads one: PriceList_Count, the chunk
// tables PriceList_<n> split in PartNO order, and an empty PriceListAll. Rows are staged in the
// file in the supplier's order and sorted by SQLite on disk, so that memory stays flat however
// long the list is. The file is written under a working name beside its own and takes its name
// only once it is complete: a failure or a stop request leaves nothing under the real name. It
// is written through SQLite's own interface, which lets a stop request end even the sort.
#include <QString>
#include <exception>
#include <vector>

#include "office/SheetRows.h"
#include "prepare/Chunks.h"
#include "schema/PriceListStatements.h"

struct sqlite3;
struct sqlite3_stmt;

namespace velthorn::prepare {

class PriceListWriter {
  public:
    // Raises when `path` names a file that is no prepared price list (see RequireReplaceable) or
    // the working file cannot be made. `stop` is asked while the rows are sorted and written; what
    // it raises ends the writing and comes out of the call at hand.
    explicit PriceListWriter(QString path, int64_t chunkRows = kChunkRows,
                             office::StopCheck stop = {});
    ~PriceListWriter();  // the working file goes, unless Commit put it in place
    PriceListWriter(const PriceListWriter&) = delete;
    PriceListWriter& operator=(const PriceListWriter&) = delete;

    void Add(const schema::pricelist::ListRow& row);
    // Sorts the rows (ties keep the order they were added in), writes the tables and closes the
    // working file. Returns the chunks written.
    std::vector<ChunkRange> Finish();
    // Puts the finished file in place under its name, replacing an earlier price list.
    void Commit();

    // The working file's name, for the list of files to remove should the program be ended.
    const QString& working() const { return working_; }

  private:
    void Exec(const QString& statement);
    [[noreturn]] void Fail(const QString& what, const QString& why) const;
    [[noreturn]] void Failed(const QString& what);  // SQLite's error, or what `stop` raised
    void Close();
    static int OnProgress(void* writer);

    QString path_;
    int64_t chunkRows_;
    office::StopCheck stop_;
    std::exception_ptr stopped_;  // what `stop` raised inside SQLite's work
    QString working_;             // the file being written, under a name of its own
    bool committed_ = false;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    int64_t rows_ = 0;
    bool finished_ = false;
};

}  // namespace velthorn::prepare
