// The update run that the command button starts, its step sequence and its one failure path.
#include <QFileInfo>
#include <cmath>

#include "base/DatabaseFile.h"
#include "base/Error.h"
#include "base/Text.h"
#include "form/Texts.h"
#include "form/frmCorvatel.h"
#include "journal/JournalRun.h"
#include "merge/Engines.h"
#include "merge/MergeEngine.h"
#include "sql/Backup.h"
#include "sql/ConnectionKinds.h"
#include "sql/ProductFileLock.h"
#include "sql/StatementTrace.h"

namespace velthorn {

namespace {
bool FileExists(const QString& path) {
    return QFileInfo(path).isFile();
}
}  // namespace

void frmCorvatel::cmdUpDate_Click() {
    lastFailure_.clear();
    summary_ = RunSummary();
    report_ = merge::ChangeReport();
    usedBulk_ = false;
    summary_.preview = preview_;
    try {
        view_.SetMousePointer(vbArrowHourglass);
        view_.SetEnabled(Control::cmdUpDate, false);

        const auto pathMessage = [this](const QString& message) {
            view_.MsgBox(message, vbExclamation, QString());
            lastRunEnd_ = RunEnd::PathMessage;
        };
        QString priceListPath = TrimBlanks(view_.Text(Control::txtPriceList));
        if (priceListPath.isEmpty()) {
            pathMessage(texts::PriceListPathEmpty(strBrand));
        } else if (!FileExists(priceListPath)) {
            pathMessage(texts::PriceListNotFound(strBrand));
        } else if (view_.Value(Control::optAccess) == 1 &&
                   TrimBlanks(view_.Text(Control::txtDataSarnovik)).isEmpty()) {
            pathMessage(texts::kDataPathEmpty);
        } else if (view_.Value(Control::optAccess) == 1 &&
                   !FileExists(TrimBlanks(view_.Text(Control::txtDataSarnovik)))) {
            pathMessage(sql::EndsInAccdb(view_.Text(Control::txtDataSarnovik))
                            ? texts::kDataAccdbNotFound
                            : texts::kDataMdbNotFound);
        } else if (QString holder; !LockProductFile(&holder)) {
            // Another run or a restore works on this file: two at once would mix their rows.
            view_.MsgBox(texts::kProductFileInUse, vbExclamation, holder);
            lastRunEnd_ = RunEnd::InUse;
        } else if (!PrepareSupplierFile(priceListPath)) {
            // Cancelled, or the file gave no price list: it said why, and nothing was written.
        } else {
            BackUpAccessFile();
            view_.SetText(Control::txtQTY, texts::Staging(strBrand));
            view_.DoEvents();

            const bool accdb = sql::EndsInAccdb(view_.Text(Control::txtDataSarnovik));
            cnPriceList->setConnectionString(sql::PriceListConnectionString(priceListPath, accdb));
            cnPriceList->setCommandTimeout(sql::kFileCommandTimeout);
            cnPriceList->setCursorLocation(sql::adUseServer);
            cnPriceList->Open(QString(), QString(), QString(), -1);

            OpenDataConnection();

            if (!CheckDataVersion()) {
                // Both connections are closed here too, so that a second run from the same
                // window can open them again.
                cnPriceList->Close();
                cnData->Close();
                view_.MsgBox(texts::kVersionRejected, vbQuestion, QString());
                lastRunEnd_ = RunEnd::VersionRejected;
            } else {
                GetBrandID();
                if (lngBrandID == 0) {
                    cnPriceList->Close();
                    cnData->Close();
                    view_.MsgBox(texts::BrandNotFound(strBrand), vbQuestion, QString());
                    lastRunEnd_ = RunEnd::BrandNotFound;
                } else {
                    BackUpProductFile();
                    RunUpdateSteps();
                    cnPriceList->Close();
                    cnData->Close();
                    EndJournal(journal::kFinished);
                    lastRunEnd_ = RunEnd::Finished;
                    view_.MsgBox(texts::kFinished, vbOKOnly, summary_.Text());
                }
            }
        }
        productLock_.reset();
        view_.SetMousePointer(vbArrow);
        view_.SetEnabled(Control::cmdUpDate, true);
    } catch (const VelthornError& error) {
        FailurePath(error.message());
    } catch (const std::exception& error) {
        FailurePath(QString::fromLocal8Bit(error.what()));
    }
}

// One run at a time per product file; a server's database is the server's to guard.
bool frmCorvatel::LockProductFile(QString* holder) {
    productLock_.reset();
    if (view_.Value(Control::optAccess) != 1) return true;
    auto lock =
        std::make_unique<sql::ProductFileLock>(TrimBlanks(view_.Text(Control::txtDataSarnovik)));
    if (!lock->TryLock(holder)) return false;
    productLock_ = std::move(lock);
    return true;
}

// A product file gets a consistent copy beside it, checked, before anything is written; a
// server's database is the server's to back up.
void frmCorvatel::BackUpProductFile() {
    if (preview_ || view_.Value(Control::optAccess) != 1 ||
        cnData->dialect().system() != schema::System::SqliteFile) {
        return;
    }
    summary_.backupFile = sql::WriteBackup(TrimBlanks(view_.Text(Control::txtDataSarnovik)),
                                           QDateTime::currentDateTime());
}

// An Access file is copied as it is before its driver opens it (the driver's own lock file would
// then be there), and only while no other program has it open; else the run relies on its
// journal alone, and its summary says so.
void frmCorvatel::BackUpAccessFile() {
    const QString path = TrimBlanks(view_.Text(Control::txtDataSarnovik));
    if (preview_ || view_.Value(Control::optAccess) != 1 || !IsAccessFile(path)) return;
    summary_.backupFile =
        sql::WriteAccessBackup(path, QDateTime::currentDateTime(), &summary_.backupSkippedFor);
}

void frmCorvatel::FailurePath(const QString& error) {
    // A commit the journal could not take was refused: the journal says why.
    const QString detail = journal_ && !journal_->failure().isEmpty()
                               ? error + QStringLiteral("\nthe journal: ") + journal_->failure()
                               : error;
    lastRunEnd_ = RunEnd::Failed;
    lastFailure_ = detail;
    // Each step on its own: a failure here is ignored. Only the row transaction still open is
    // undone; every row completed before the error is kept.
    auto ignoringErrors = [](auto step) {
        try {
            step();
        } catch (...) {
        }
    };
    // A transaction held by a guard was rolled back on the error's way here; one begun bare
    // (a procedure's own) may still be open.
    ignoringErrors([this] {
        if (!cnData.IsNothing() && cnData->State() == sql::adStateOpen && cnData->InTransaction()) {
            cnData->RollbackTrans();
        }
    });
    ignoringErrors([this] {
        if (!cnData.IsNothing()) cnData->CommitBatch();
    });
    ignoringErrors([this] {
        if (!cnPriceList.IsNothing()) cnPriceList->CommitBatch();
    });
    // What was committed is journalled; the record says the run failed.
    ignoringErrors([this] { EndJournal(journal::kFailed); });
    journal_.reset();
    ignoringErrors([this] { rsList->Close(); });
    ignoringErrors([this] { rsData->Close(); });
    ignoringErrors([this] { rsCheck->Close(); });
    // The run is over: the file is free for another run or a restore.
    productLock_.reset();
    // The pointer stays busy and the button disabled: this window takes no further run.
    ignoringErrors([this, &detail] { view_.MsgBox(texts::kFailed, vbOKOnly, detail); });
}

void frmCorvatel::RunPreview() {
    sql::Connection::BeginPreview();
    const bool wasPreview = preview_;
    preview_ = true;
    cmdUpDate_Click();
    // A failure leaves its connections open: closed here, their work is undone with the rest.
    for (CreatedOnFirstUse<sql::Connection>* connection : {&cnData, &cnPriceList}) {
        try {
            if (!connection->IsNothing() && (*connection)->State() == sql::adStateOpen) {
                (*connection)->Close();
            }
        } catch (...) {
        }
    }
    sql::Connection::EndPreview();
    preview_ = wasPreview;
}

void frmCorvatel::RunUpdateSteps() {
    progress_.ClearDetailLines();
    context_ = std::make_unique<merge::MergeContext>(MergeContextOf());
    QString chosen;
    engine_ = merge::MakeEngine(*context_, rowByRow_, &chosen, bulkOptions_);
    usedBulk_ = engine_->setBased();
    sql::StatementTrace::Event(cnData->name(), QStringLiteral("Engine = ") + chosen);
    BeginJournal(chosen);
    merge::MergeEngine& engine = *engine_;
    engine.TransferPriceList();
    engine.CheckPrices();
    if (engine.HasPriceListAll() == 1) {
        engine.TransferPriceListAll();
        view_.SetHeight(11520);
        view_.SetLeft(
            static_cast<int>(std::lround(view_.ScreenWidth() / 2.0 - view_.Width() / 2.0)));
        view_.SetTop(0);
        engine.ComparePrices();
    }
    // Read only now: the operator may tick it while the merge runs.
    if (view_.Value(Control::chkLikelAt) == 1) engine.RebuildAltGroups();
}

}  // namespace velthorn
