/*
 * Chooses a journalled run to put back, checks it, and then puts it back through a connection that
 * the caller's opener supplies. PlanUndo opens the journal and stops runs that were left without
 * an end. It then resolves "last" or a number, refuses a run whose rows were not journalled or
 * that another run already undid, and settles the run's last entry before returning the run with
 * its changes. CarryOutUndo takes that plan and either applies it in a preview that is rolled
 * back, or backs up the product file, applies it inside an undo run of its own and ends that run
 * as finished or failed.
 */
#include "journal/UndoRun.h"

#include <QDateTime>

#include "base/DatabaseFile.h"
#include "base/Error.h"
#include "journal/JournalRun.h"
#include "journal/Settle.h"
#include "sql/Backup.h"

namespace velthorn::journal {

namespace {
// Any text other than "last" is read as a run number; toLongLong gives 0 for text that is not a
// number.
int64_t RunNamed(JournalStore& store, const QString& which) {
    if (which != QLatin1String("last")) return which.toLongLong();
    const std::vector<RunRecord> runs = store.Runs();
    // Walks Runs() from the back and returns the first run that no other run has undone; undo runs
    // are journalled too, so one of them can be chosen.
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        if (store.UndoneBy(it->run).empty()) return it->run;
    }
    // Reached when the journal has no runs, or when every run has already been undone.
    throw VelthornError(
        QStringLiteral("the journal %1 holds no run to put back").arg(store.path()));
}
}  // namespace

UndoPlan PlanUndo(const QString& journalPath, const QString& which, const ProductOpener& open) {
    auto store = JournalStore::Open(journalPath, false);
    // Runs a killed program left without an end stopped: the caller holds the lock.
    store->StopUnendedRuns();
    const int64_t number = RunNamed(*store, which);
    const std::optional<RunRecord> found = store->Run(number);
    if (!found) {
        throw VelthornError(
            QStringLiteral("the journal %1 holds no run %2").arg(journalPath).arg(number));
    }
    // A run journalled without its rows has nothing to put back, and unseenWhy carries the reason
    // into the message.
    if (!found->rowsSeen) {
        throw VelthornError(
            QStringLiteral("run %1 cannot be put back: its rows were not journalled (%2)")
                .arg(number)
                .arg(found->unseenWhy));
    }
    // Refuses a second undo of the same run; the message names the first undoing run that UndoneBy
    // lists.
    const std::vector<int64_t> undoneBy = store->UndoneBy(number);
    if (!undoneBy.empty()) {
        throw VelthornError(QStringLiteral("run %1 was put back by run %2 already")
                                .arg(number)
                                .arg(undoneBy.front()));
    }
    {
        // The connection lives only for the settling, and settling comes before ChangesOf, so the
        // plan's changes are read from the journal as settled.
        auto connection = open();
        SettleLastEntry(*store, number, *connection);
        connection->Close();
    }
    return {*found, store->ChangesOf(number)};
}

UndoDone CarryOutUndo(const UndoPlan& plan, const QString& journalPath, const QString& productFile,
                      bool removeAdded, bool preview, const ProductOpener& open) {
    UndoDone done;
    // A preview opens no journal run and makes no backup, so done.run stays 0. EndPreview is
    // called on both the normal path and the error path, so the preview never stays open.
    if (preview) {
        // Everything the undo does is rolled back at the end, and it is not journalled.
        sql::Connection::BeginPreview();
        try {
            auto connection = open();
            done.result = PutBack(*connection, plan.changes, removeAdded);
            connection->Close();
        } catch (...) {
            sql::Connection::EndPreview();
            throw;
        }
        sql::Connection::EndPreview();
        return done;
    }
    // Only an SQLite product file is copied first; an empty productFile, which means a server's
    // database, skips the backup.
    if (!productFile.isEmpty() && IsSqliteFile(productFile))
        done.backup = sql::WriteBackup(productFile, QDateTime::currentDateTime());
    // Each table is listed once, in the order in which the changes first touch it, for the undo
    // run's own journal.
    QStringList tables;
    for (const RowChange& change : plan.changes) {
        if (!tables.contains(change.table)) tables << change.table;
    }
    // The undo run is recorded with kind kKindUndo against the plan's run and product. This is
    // what UndoneBy later reports, so the same run cannot be undone twice.
    JournalRun run(journalPath, kKindUndo, plan.record.run, plan.record.product,
                   QStringLiteral("undo"), ListFile{}, tables, open);
    try {
        auto connection = open();
        // With the capture set, every row that PutBack changes is journalled in the undo run, and
        // that is what lets the undo itself be undone; the capture is cleared once the connection
        // is closed.
        connection->SetChangeCapture(run.capture());
        done.result = PutBack(*connection, plan.changes, removeAdded);
        connection->Close();
        connection->SetChangeCapture(nullptr);
    } catch (const VelthornError& error) {
        run.End(kFailed, {});
        if (!run.failure().isEmpty()) {
            throw VelthornError(error.message() + QStringLiteral("\nthe journal: ") +
                                run.failure());
        }
        throw;
    }
    // The run number and rowsSeen are read only after End, so they describe the run as it was
    // closed.
    run.End(kFinished, done.result.counts);
    done.run = run.number();
    done.rowsSeen = run.rowsSeen();
    return done;
}

}  // namespace velthorn::journal
