// The journal's commands: a run put back (--undo), the runs and a part's prices (--history), and
// what a run changed as a workbook (--changes). Each reads the journal of the product database
// that --data or --server names.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/Commands.h"
#include "app/JournalTarget.h"
#include "base/DatabaseFile.h"
#include "base/Error.h"
#include "form/Texts.h"
#include "form/UndoShown.h"
#include "journal/History.h"
#include "journal/JournalRun.h"
#include "journal/JournalStore.h"
#include "journal/RunChanges.h"
#include "journal/Settle.h"
#include "journal/Undo.h"
#include "journal/UndoRun.h"
#include "sql/Backup.h"
#include "sql/Connection.h"
#include "ui/ChangesWorkbook.h"
#include "ui/ReportOutput.h"

namespace velthorn::app {

namespace {

// An invalid time, such as a run with no start recorded, shows as an empty cell rather than a
// formatted date.
QString When(const QDateTime& time) {
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// A journal command: its failure goes to standard error with exit status 1.
int RunJournalCommand(int argc, char** argv, Options& options,
                      const std::function<int(JournalTarget&)>& command) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velthorn"));
    // Whatever TakePassword puts into options has to be there before TargetOf, which copies
    // options.password into the connection settings.
    TakePassword(options);
    JournalTarget target = TargetOf(options);
    try {
        // The command's own return value becomes the exit status; only VelthornError is turned
        // into a message here, and any other exception leaves this function.
        return command(target);
    } catch (const VelthornError& error) {
        Print(stderr, "velthorn: " + error.message() + "\n");
        return kExitFailed;
    }
}

// The product database, opened as the run opens it.
std::unique_ptr<sql::Connection> OpenProduct(const JournalTarget& target) {
    // For a file target, a missing path (or a directory) is reported by name before any connection
    // is tried; a server target skips this check.
    if (target.file && !QFileInfo(target.settings.dataPath).isFile()) {
        throw VelthornError(
            QStringLiteral("the product database %1 is not there").arg(target.settings.dataPath));
    }
    // Each call makes a new connection that the caller owns and must close.
    auto connection = std::make_unique<sql::Connection>(QStringLiteral("cnData"));
    db::OpenDataConnection(*connection, target.settings);
    return connection;
}

// An undo run shows the number of the run it put back, e.g. undoes 7 gives RunUndo("7"); every
// other kind shows as an update.
QString RunKindShown(const journal::RunRecord& run) {
    return run.kind == journal::kKindUndo ? texts::RunUndo(QString::number(run.undoes))
                                          : texts::kRunUpdate;
}

void PrintUndoLines(const std::vector<journal::UndoLine>& lines) {
    const std::vector<QStringList> rows = UndoLinesShown(lines);
    // When nothing is shown, not even the blank separating line is printed.
    if (rows.empty()) return;
    Print(stdout, QStringLiteral("\n"));
    PrintTable(stdout, rows);
}

}  // namespace

int RunUndo(int argc, char** argv, Options options) {
    return RunJournalCommand(argc, argv, options, [&options](JournalTarget& target) {
        QString holder;
        // The lock is taken before the plan is made, so no run or restore changes the file while
        // undo reads and writes it; for a server target Lock always succeeds. Refusal exits with
        // kExitStopped and touches nothing.
        if (!target.Lock(&holder)) {
            Print(stderr, QStringLiteral("velthorn: %1 is in use by another run or restore (%2); "
                                         "nothing was put back\n")
                              .arg(target.settings.dataPath, holder));
            return kExitStopped;
        }
        // PlanUndo and CarryOutUndo open the product through this when they need it; each call
        // opens a fresh connection.
        const auto open = [&target] { return OpenProduct(target); };
        const journal::UndoPlan plan = journal::PlanUndo(target.journal, options.undo, open);
        Print(stdout,
              texts::UndoTitle(QString::number(plan.record.run), When(plan.record.started)) + "\n");
        // Only a file target passes its path; a server target passes an empty string.
        const journal::UndoDone done = journal::CarryOutUndo(
            plan, target.journal, target.file ? target.settings.dataPath : QString(),
            options.removeAdded, options.preview, open);
        // A preview prints no backup or journal summary, but the counts and lines below are
        // printed in both modes.
        if (options.preview) {
            Print(stdout, texts::kSummaryPreview + "\n");
        } else {
            // No backup line when CarryOutUndo reports no backup path.
            if (!done.backup.isEmpty()) Print(stdout, texts::SummaryBackup(done.backup) + "\n");
            Print(stdout, texts::SummaryJournal(QDir::toNativeSeparators(target.journal),
                                                QString::number(done.run), done.rowsSeen) +
                              "\n");
        }
        const journal::RunCounts& c = done.result.counts;
        Print(stdout, texts::UndoCounts(c.putBack, c.leftAlone, c.addedRemoved, c.addedKept));
        PrintUndoLines(done.result.lines);
        return kExitFinished;
    });
}

int RunHistory(int argc, char** argv, Options options) {
    return RunJournalCommand(argc, argv, options, [&options](JournalTarget& target) {
        // The run list needs only the journal; the product database is opened later, and only when
        // a part was asked for.
        auto store = journal::JournalStore::Open(target.journal, false);
        const std::vector<journal::RunRecord> runs = store->Runs();
        Print(stdout, texts::HistoryTitle(QDir::toNativeSeparators(target.journal)) + "\n");
        if (runs.empty()) {
            Print(stdout, texts::kNoRuns + "\n");
        } else {
            std::vector<QStringList> rows;
            QStringList headings;
            for (const QString& heading : texts::kHistoryHeadings)
                headings << heading;
            rows.push_back(headings);
            for (const journal::RunRecord& run : runs) {
                const journal::RunCounts& c = run.counts;
                // Only update rows fill the list, parts, inserted and report columns; other runs
                // fill only the last (put back) column. E.g. an update with 3 own, 1 replacement
                // and 2 alternate insertions shows 6 inserted.
                const bool update = run.kind == journal::kKindUpdate;
                rows.push_back(
                    {QString::number(run.run), When(run.started), RunKindShown(run),
                     OutcomeShown(run.outcome) + (run.rowsSeen ? QString() : texts::kNoRowsSeen),
                     update ? QFileInfo(run.list.name).fileName() : QString(),
                     update ? QString::number(c.partsUpdated) : QString(),
                     update ? QString::number(c.insertedOwn + c.insertedReplacement +
                                              c.insertedAlternate)
                            : QString(),
                     update ? QString::number(c.reportLines) : QString(),
                     update ? QString() : QString::number(c.putBack)});
            }
            // The indices given are the run number (0) and the four count columns (5 to 8) of the
            // rows built above.
            PrintTable(stdout, rows, {0, 5, 6, 7, 8});
        }
        if (options.historyPart.isEmpty()) return kExitFinished;
        auto connection = OpenProduct(target);
        // A run that ended without its last writes settled (killed, failed) is settled against
        // the product first, as undo and the changes workbook do; one still going is left be.
        for (const journal::RunRecord& run : runs) {
            // Runs are settled in the journal's order, before any history is read.
            if (!run.outcome.isEmpty()) journal::SettleLastEntry(*store, run.run, *connection);
        }
        const std::vector<journal::PartHistory> histories =
            journal::HistoryOfPart(*store, *connection, options.historyPart.trimmed());
        // The connection is closed before anything is printed, since only the histories are needed
        // from here.
        connection->Close();
        if (histories.empty()) {
            Print(stdout, "\n" + texts::PartNotFound(options.historyPart.trimmed()) + "\n");
            return kExitFinished;
        }
        for (const journal::PartHistory& part : histories) {
            Print(stdout, "\n" +
                              texts::PartHistoryTitle(part.number, part.name, part.table,
                                                      QString::number(part.partId)) +
                              "\n");
            std::vector<QStringList> rows;
            QStringList headings;
            for (const QString& heading : texts::kPartHistoryHeadings)
                headings << heading;
            rows.push_back(headings);
            // The first row gives the prices before the first run and has no time.
            rows.push_back({texts::kBeforeFirstRun, QString(), part.priceBefore, part.saleBefore});
            for (const journal::PriceAfterRun& run : part.runs) {
                // A run that both added and removed the part shows only the added mark, appended
                // to the run number.
                const QString mark = run.added     ? texts::kPartAdded
                                     : run.removed ? texts::kPartRemoved
                                                   : QString();
                rows.push_back(
                    {QString::number(run.run) + mark, When(run.when), run.price, run.sale});
            }
            // The Now row appears only when the part is still in the product database.
            if (part.foundNow)
                rows.push_back({texts::kNow, QString(), part.priceNow, part.saleNow});
            // Columns 2 and 3 are the price and sale columns.
            PrintTable(stdout, rows, {2, 3});
        }
        return kExitFinished;
    });
}

int RunChanges(int argc, char** argv, Options options) {
    return RunJournalCommand(argc, argv, options, [&options](JournalTarget& target) {
        auto store = journal::JournalStore::Open(target.journal, false);
        // Without --changes-run the last update run is taken; otherwise toLongLong turns text that
        // is not a number into 0, which the check below rejects.
        const int64_t run = options.changesRun.isEmpty() ? store->LastRunOf(journal::kKindUpdate)
                                                         : options.changesRun.toLongLong();
        // A positive number that the journal does not hold is rejected too, e.g. run 40 in a
        // journal whose runs end at 12.
        if (run <= 0 || !store->Run(run)) {
            throw VelthornError(
                options.changesRun.isEmpty()
                    ? QStringLiteral("the journal %1 holds no update run").arg(target.journal)
                    : QStringLiteral("the journal %1 holds no run %2")
                          .arg(target.journal)
                          .arg(run));
        }
        // The product is opened only once the run is known to exist.
        auto connection = OpenProduct(target);
        const journal::RunChanges changes = journal::ChangesOfRun(*store, *connection, run);
        // The connection is closed before the workbook is written.
        connection->Close();
        WriteChangesWorkbook(options.changes, changes);
        Print(stdout, texts::ChangesWritten(QString::number(run), options.changes) + "\n");
        return kExitFinished;
    });
}

}  // namespace velthorn::app
