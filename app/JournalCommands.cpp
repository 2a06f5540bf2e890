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
#include "journal/History.h"
#include "journal/JournalRun.h"
#include "journal/JournalStore.h"
#include "journal/RunChanges.h"
#include "journal/Undo.h"
#include "sql/Backup.h"
#include "sql/Connection.h"
#include "ui/ChangesWorkbook.h"
#include "ui/ReportOutput.h"

namespace velthorn::app {

namespace {

QString When(const QDateTime& time) {
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// A journal command: its failure goes to standard error with exit status 1.
int RunJournalCommand(int argc, char** argv, Options& options,
                      const std::function<int(JournalTarget&)>& command) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velthorn"));
    TakePassword(options);
    JournalTarget target = TargetOf(options);
    try {
        return command(target);
    } catch (const VelthornError& error) {
        Print(stderr, "velthorn: " + error.message() + "\n");
        return kExitFailed;
    }
}

// The product database, opened as the run opens it.
std::unique_ptr<sql::Connection> OpenProduct(const JournalTarget& target) {
    if (target.file && !QFileInfo(target.settings.dataPath).isFile()) {
        throw VelthornError(
            QStringLiteral("the product database %1 is not there").arg(target.settings.dataPath));
    }
    auto connection = std::make_unique<sql::Connection>(QStringLiteral("cnData"));
    db::OpenDataConnection(*connection, target.settings);
    return connection;
}

QString RunKindShown(const journal::RunRecord& run) {
    return run.kind == journal::kKindUndo ? texts::RunUndo(QString::number(run.undoes))
                                          : texts::kRunUpdate;
}

QString FateShown(journal::RowFate fate) {
    switch (fate) {
        case journal::RowFate::LeftAlone:
            return texts::kFateLeftAlone;
        case journal::RowFate::AddedKept:
            return texts::kFateAddedKept;
        case journal::RowFate::AddedChanged:
            return texts::kFateAddedChanged;
        case journal::RowFate::IdentifierInUse:
            return texts::kFateIdentifierInUse;
        default:
            return QString();
    }
}

void PrintUndoLines(const std::vector<journal::UndoLine>& lines) {
    if (lines.empty()) return;
    std::vector<QStringList> rows;
    QStringList headings;
    for (const QString& heading : texts::kUndoHeadings)
        headings << heading;
    rows.push_back(headings);
    for (const journal::UndoLine& line : lines) {
        const QString fate = FateShown(line.fate);
        if (line.columns.empty()) {
            rows.push_back({line.table, line.key, fate, QString(), QString(),
                            line.rowGone ? texts::kRowGone : QString()});
            continue;
        }
        for (const journal::ColumnNow& column : line.columns) {
            rows.push_back({line.table, line.key, fate, column.column, column.left,
                            line.rowGone ? texts::kRowGone : column.now});
        }
    }
    Print(stdout, QStringLiteral("\n"));
    PrintTable(stdout, rows);
}

// The run --undo names: its number, or the newest run that wrote and was not put back already.
int64_t RunToUndo(journal::JournalStore& store, const QString& given) {
    if (given != QLatin1String("last")) return given.toLongLong();
    const std::vector<journal::RunRecord> runs = store.Runs();
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        if (store.UndoneBy(it->run).empty()) return it->run;
    }
    throw VelthornError(
        QStringLiteral("the journal %1 holds no run to put back").arg(store.path()));
}

}  // namespace

int RunUndo(int argc, char** argv, Options options) {
    return RunJournalCommand(argc, argv, options, [&options](JournalTarget& target) {
        QString holder;
        if (!target.Lock(&holder)) {
            Print(stderr, QStringLiteral("velthorn: %1 is in use by another run or restore (%2); "
                                         "nothing was put back\n")
                              .arg(target.settings.dataPath, holder));
            return kExitStopped;
        }
        std::vector<journal::RowChange> changes;
        journal::RunRecord record;
        {
            auto store = journal::JournalStore::Open(target.journal, false);
            // Runs a killed program left without an end stopped: the lock is ours.
            store->StopUnendedRuns();
            const int64_t number = RunToUndo(*store, options.undo);
            const std::optional<journal::RunRecord> found = store->Run(number);
            if (!found) {
                throw VelthornError(QStringLiteral("the journal %1 holds no run %2")
                                        .arg(target.journal)
                                        .arg(number));
            }
            record = *found;
            if (!record.rowsSeen) {
                throw VelthornError(QStringLiteral("run %1 cannot be put back: its rows were not "
                                                   "journalled (%2)")
                                        .arg(number)
                                        .arg(record.unseenWhy));
            }
            const std::vector<int64_t> undoneBy = store->UndoneBy(number);
            if (!undoneBy.empty()) {
                throw VelthornError(QStringLiteral("run %1 was put back by run %2 already")
                                        .arg(number)
                                        .arg(undoneBy.front()));
            }
            changes = store->ChangesOf(number);
        }
        Print(stdout, texts::UndoTitle(QString::number(record.run), When(record.started)) + "\n");
        journal::UndoResult result;
        if (options.preview) {
            // Everything the undo does is rolled back at the end, and it is not journalled.
            sql::Connection::BeginPreview();
            try {
                auto connection = OpenProduct(target);
                result = journal::PutBack(*connection, changes, options.removeAdded);
                connection->Close();
            } catch (...) {
                sql::Connection::EndPreview();
                throw;
            }
            sql::Connection::EndPreview();
            Print(stdout, texts::kSummaryPreview + "\n");
        } else {
            QString backup;
            if (target.file && IsSqliteFile(target.settings.dataPath)) {
                backup = sql::WriteBackup(target.settings.dataPath, QDateTime::currentDateTime());
            }
            journal::JournalRun run(target.journal, journal::kKindUndo, record.run,
                                    record.product, QStringLiteral("undo"), journal::ListFile{});
            try {
                auto connection = OpenProduct(target);
                connection->SetChangeCapture(run.capture());
                result = journal::PutBack(*connection, changes, options.removeAdded);
                connection->Close();
                connection->SetChangeCapture(nullptr);
            } catch (const VelthornError& error) {
                run.End(journal::kFailed, {});
                if (!run.failure().isEmpty()) {
                    throw VelthornError(error.message() + QStringLiteral("\nthe journal: ") +
                                        run.failure());
                }
                throw;
            }
            run.End(journal::kFinished, result.counts);
            if (!backup.isEmpty()) Print(stdout, texts::SummaryBackup(backup) + "\n");
            Print(stdout, texts::SummaryJournal(QDir::toNativeSeparators(run.path()),
                                                QString::number(run.number()), run.rowsSeen()) +
                              "\n");
        }
        const journal::RunCounts& c = result.counts;
        Print(stdout, texts::UndoPutBack(QString::number(c.putBack)) + "\n" +
                          texts::UndoLeftAlone(QString::number(c.leftAlone)) + "\n" +
                          texts::UndoAddedRemoved(QString::number(c.addedRemoved)) + "\n" +
                          texts::UndoAddedKept(QString::number(c.addedKept)) + "\n");
        PrintUndoLines(result.lines);
        return kExitFinished;
    });
}

int RunHistory(int argc, char** argv, Options options) {
    return RunJournalCommand(argc, argv, options, [&options](JournalTarget& target) {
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
            PrintTable(stdout, rows, {0, 5, 6, 7, 8});
        }
        if (options.historyPart.isEmpty()) return kExitFinished;
        auto connection = OpenProduct(target);
        const std::vector<journal::PartHistory> histories =
            journal::HistoryOfPart(*store, *connection, options.historyPart.trimmed());
        connection->Close();
        if (histories.empty()) {
            Print(stdout, "\n" + texts::PartNotFound(options.historyPart.trimmed()) + "\n");
            return kExitFinished;
        }
        for (const journal::PartHistory& part : histories) {
            Print(stdout, "\n" + texts::PartHistoryTitle(part.number, part.name, part.table,
                                                         QString::number(part.partId)) +
                              "\n");
            std::vector<QStringList> rows;
            QStringList headings;
            for (const QString& heading : texts::kPartHistoryHeadings)
                headings << heading;
            rows.push_back(headings);
            rows.push_back({texts::kBeforeFirstRun, QString(), part.priceBefore, part.saleBefore});
            for (const journal::PriceAfterRun& run : part.runs) {
                const QString mark = run.added     ? texts::kPartAdded
                                     : run.removed ? texts::kPartRemoved
                                                   : QString();
                rows.push_back({QString::number(run.run) + mark, When(run.when), run.price,
                                run.sale});
            }
            if (part.foundNow) rows.push_back({texts::kNow, QString(), part.priceNow, part.saleNow});
            PrintTable(stdout, rows, {2, 3});
        }
        return kExitFinished;
    });
}

int RunChanges(int argc, char** argv, Options options) {
    return RunJournalCommand(argc, argv, options, [&options](JournalTarget& target) {
        auto store = journal::JournalStore::Open(target.journal, false);
        const int64_t run =
            options.changesRun.isEmpty() ? store->LastRunOf(journal::kKindUpdate) : options.changesRun.toLongLong();
        if (run <= 0 || !store->Run(run)) {
            throw VelthornError(
                options.changesRun.isEmpty()
                    ? QStringLiteral("the journal %1 holds no update run").arg(target.journal)
                    : QStringLiteral("the journal %1 holds no run %2").arg(target.journal).arg(run));
        }
        auto connection = OpenProduct(target);
        const journal::RunChanges changes = journal::ChangesOfRun(*store, *connection, run);
        connection->Close();
        WriteChangesWorkbook(options.changes, changes);
        Print(stdout, texts::ChangesWritten(QString::number(run), options.changes) + "\n");
        return kExitFinished;
    });
}

}  // namespace velthorn::app
