#pragma once
// A prepared price-list file, written as the update run reads one: PriceList_Count, the chunk
// tables PriceList_<n> split in PartNO order, and an empty PriceListAll. Rows are staged in the
// file in the supplier's order and sorted by SQLite on disk, so that memory stays flat however
// long the list is. The file is written under a working name beside its own and takes its name
// only once it is complete: a failure leaves nothing under the real name.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <memory>
#include <vector>

#include "prepare/Chunks.h"
#include "schema/PriceListStatements.h"

namespace velthorn::prepare {

class PriceListWriter {
  public:
    // Raises when `path` names a file that is no prepared price list (see RequireReplaceable) or
    // the working file cannot be made.
    explicit PriceListWriter(QString path, int64_t chunkRows = kChunkRows);
    ~PriceListWriter();  // the working file goes, unless Commit put it in place
    PriceListWriter(const PriceListWriter&) = delete;
    PriceListWriter& operator=(const PriceListWriter&) = delete;

    void Add(const schema::pricelist::ListRow& row);
    // Sorts the rows (ties keep the order they were added in), writes the tables and closes the
    // working file. Returns the chunks written.
    std::vector<ChunkRange> Finish();
    // Puts the finished file in place under its name, replacing an earlier price list.
    void Commit();

  private:
    void Exec(const QString& statement);
    [[noreturn]] void Fail(const QString& what, const QString& why) const;
    void Close();

    QString path_;
    int64_t chunkRows_;
    QString connection_;
    QString working_;  // the file being written, under a name of its own
    bool committed_ = false;
    QSqlDatabase db_;
    std::unique_ptr<QSqlQuery> insert_;
    int64_t rows_ = 0;
    bool finished_ = false;
};

}  // namespace velthorn::prepare
