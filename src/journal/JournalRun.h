#pragma once
// One run's record in the journal from its start to its end: the run row opened before the first
// write, the capture that shows its connection's row changes to the journal, and the end with its
// outcome and counts. A run whose changes could not be seen says so in its record, and holds
// none.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "journal/JournalStore.h"
#include "journal/Recorder.h"
#include "sql/ChangeCapture.h"
#include "sql/Connection.h"

namespace velthorn::journal {

// The name, size and SHA-256 of a price-list file (size -1 and no digest when it cannot be read).
ListFile ListFileOf(const QString& path);

class JournalRun {
  public:
    // Opens (or makes) the journal at `journalPath` and begins a run in it. Runs a killed program
    // left open there are marked stopped first: the caller holds the product for itself.
    // `tablesToRead`: the product tables the run may write where no hook shows a connection's
    // changes: read before its first write, and compared when the run ends through a
    // connection `open` makes (none given: such a connection's changes are unseen).
    JournalRun(const QString& journalPath, const QString& kind, int64_t undoes,
               const QString& product, const QString& engine, const ListFile& list,
               const QStringList& tablesToRead = {}, ProductOpener open = {});
    ~JournalRun();
    JournalRun(const JournalRun&) = delete;
    JournalRun& operator=(const JournalRun&) = delete;

    int64_t number() const { return recorder_->run(); }
    const QString& path() const { return store_->path(); }
    // Set on each connection the run writes through.
    const std::shared_ptr<sql::ChangeCapture>& capture() const { return capture_; }
    // Whether the run's row changes were seen (a run that saw none cannot be undone).
    bool rowsSeen() const { return recorder_->seen(); }
    // Why a commit was refused, when the journal could not take its changes.
    const QString& failure() const { return recorder_->failure(); }
    JournalStore& store() { return *store_; }

    void AddReportLines(const std::vector<ReportEntry>& lines);
    // Ends the run; its record then holds the outcome and the counts. Once only; later calls do
    // nothing.
    void End(const QString& outcome, const RunCounts& counts);
    bool ended() const { return ended_; }

  private:
    std::unique_ptr<JournalStore> store_;
    std::unique_ptr<Recorder> recorder_;
    std::shared_ptr<sql::ChangeCapture> capture_;
    ProductOpener open_;
    bool ended_ = false;
};

}  // namespace velthorn::journal
