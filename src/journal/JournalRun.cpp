#include "journal/JournalRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/Error.h"

namespace velthorn::journal {

ListFile ListFileOf(const QString& path) {
    ListFile list;
    list.name = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return list;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return list;
    list.size = file.size();
    list.sha256 = QString::fromLatin1(hash.result().toHex());
    return list;
}

JournalRun::JournalRun(const QString& journalPath, const QString& kind, int64_t undoes,
                       const QString& product, const QString& engine, const ListFile& list) {
    const QString folder = QFileInfo(journalPath).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw VelthornError(
            QStringLiteral("cannot make the folder of the journal %1").arg(journalPath));
    }
    store_ = JournalStore::Open(journalPath, true);
    store_->StopUnendedRuns();
    const int64_t run =
        store_->BeginRun(kind, undoes, product, engine, list, QDateTime::currentDateTime());
    recorder_ = std::make_unique<Recorder>(*store_, run);
    capture_ = std::make_shared<sql::ChangeCapture>(*recorder_);
}

JournalRun::~JournalRun() {
    // The capture may still be held by a connection: it must not reach the recorder after this.
    capture_->Forget();
}

void JournalRun::AddReportLines(const std::vector<ReportEntry>& lines) {
    if (!lines.empty()) store_->AddReportLines(number(), lines);
}

void JournalRun::End(const QString& outcome, const RunCounts& counts) {
    if (ended_) return;
    ended_ = true;
    if (!recorder_->seen()) store_->SetUnseen(number(), recorder_->unseenWhy());
    store_->EndRun(number(), outcome, counts, QDateTime::currentDateTime());
}

}  // namespace velthorn::journal
