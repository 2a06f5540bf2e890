// The run's record in the product database's journal: begun before the run's first write, the
// product connection's changes shown to it on every open, ended with how the run ended. The
// summary names the journal and the run's number.
#include "base/Error.h"
#include "base/Text.h"
#include "db/DataConnection.h"
#include "form/Texts.h"
#include "form/UndoShown.h"
#include "form/frmCorvatel.h"
#include "journal/JournalPlace.h"
#include "journal/JournalRun.h"
#include "journal/UndoRun.h"
#include "schema/TableNames.h"

namespace velthorn {

QString frmCorvatel::JournalPath() {
    if (view_.Value(Control::optAccess) == 1) {
        return journal::JournalOfFile(TrimBlanks(view_.Text(Control::txtDataSarnovik)));
    }
    return journal::JournalOfServer(view_.Text(Control::txtServer), view_.Text(Control::txtdbq));
}

journal::RunChanges frmCorvatel::LastRunChanges() {
    const std::unique_ptr<journal::JournalStore> store =
        journal::JournalStore::Open(JournalPath(), false);
    const int64_t run = store->LastRunOf(journal::kKindUpdate);
    if (run == 0) {
        throw VelthornError(
            QStringLiteral("the journal %1 holds no update run").arg(store->path()));
    }
    // A connection of its own: the run's are closed, and this one only reads.
    sql::Connection connection(QStringLiteral("cnChanges"));
    db::OpenDataConnection(connection, DataSettings());
    journal::RunChanges changes = journal::ChangesOfRun(*store, connection, run);
    connection.Close();
    return changes;
}

frmCorvatel::UndoShown frmCorvatel::UndoLastRun(bool preview) {
    const bool file = view_.Value(Control::optAccess) == 1;
    const QString product = TrimBlanks(view_.Text(Control::txtDataSarnovik));
    QString holder;
    if (!LockProductFile(&holder)) {
        throw VelthornError(
            QStringLiteral("%1 is in use by another run or restore (%2)").arg(product, holder));
    }
    struct Unlock {
        std::unique_ptr<sql::ProductFileLock>& lock;
        ~Unlock() { lock.reset(); }
    } unlock{productLock_};
    const auto open = [this] {
        auto connection = std::make_unique<sql::Connection>(QStringLiteral("cnUndo"));
        db::OpenDataConnection(*connection, DataSettings());
        return connection;
    };
    const journal::UndoPlan plan = journal::PlanUndo(JournalPath(), QStringLiteral("last"), open);
    const journal::UndoDone done = journal::CarryOutUndo(
        plan, JournalPath(), file ? product : QString(), false, preview, open);
    const journal::RunCounts& c = done.result.counts;
    UndoShown shown;
    shown.title =
        texts::UndoTitle(QString::number(plan.record.run),
                         plan.record.started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    shown.counts = texts::UndoCounts(c.putBack, c.leftAlone, c.addedRemoved, c.addedKept);
    for (const QStringList& row : UndoLinesShown(done.result.lines))
        shown.lines += row.join(QStringLiteral("  |  ")) + QStringLiteral("\n");
    return shown;
}

void frmCorvatel::BeginJournal(const QString& engine) {
    journal_.reset();
    if (preview_) return;  // a preview writes nothing, and keeps no record
    // bench/full-run.sh measures what the journal costs by a run without it; nothing else
    // turns it off.
    if (qEnvironmentVariableIsSet(journal::kBenchWithoutJournal)) return;
    const QString product =
        view_.Value(Control::optAccess) == 1
            ? TrimBlanks(view_.Text(Control::txtDataSarnovik))
            : view_.Text(Control::txtServer) + QStringLiteral("/") + view_.Text(Control::txtdbq);
    journal_ = std::make_unique<journal::JournalRun>(
        JournalPath(), journal::kKindUpdate, 0, product, engine,
        journal::ListFileOf(TrimBlanks(view_.Text(Control::txtPriceList))),
        schema::TablesARunWrites(lngBrandID), [settings = DataSettings()] {
            // Where no hook shows the run's rows, its tables are compared at its end through a
            // connection of their own.
            auto connection = std::make_unique<sql::Connection>(QStringLiteral("cnJournal"));
            db::OpenDataConnection(*connection, settings);
            return connection;
        });
    cnData->SetChangeCapture(journal_->capture());
    summary_.journalFile = journal_->path();
    summary_.journalRun = journal_->number();
}

void frmCorvatel::EndJournal(const QString& outcome) {
    if (!journal_) return;
    std::unique_ptr<journal::JournalRun> run = std::move(journal_);
    if (!cnData.IsNothing()) cnData->SetChangeCapture(nullptr);
    journal::RunCounts counts;
    counts.listRows = summary_.listRows;
    counts.partsUpdated = summary_.partsUpdated;
    counts.protectedUpdated = summary_.protectedUpdated;
    counts.insertedOwn = summary_.insertedOwn;
    counts.insertedReplacement = summary_.insertedReplacement;
    counts.insertedAlternate = summary_.insertedAlternate;
    counts.groupsRewritten = summary_.groupsRewritten;
    counts.secondPassRows = summary_.secondPassRows;
    counts.reportLines = summary_.reportLines;
    std::vector<journal::ReportEntry> lines;
    for (const merge::ReportLine& line : report_.lines) {
        lines.push_back({line.number, line.isNew ? texts::kNewMark : QString(), line.part,
                         line.name, line.model,
                         line.oldAmount ? line.oldAmount->toString() : QString(),
                         line.newAmount.toString()});
    }
    run->AddReportLines(lines);
    run->End(outcome, counts);
    summary_.journalRowsSeen = run->rowsSeen();
}

}  // namespace velthorn
