#include "journal/JournalRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#if VELTHORN_OPENSSL_SHA256
#include <openssl/evp.h>
#endif

#include "base/Error.h"

namespace velthorn::journal {

namespace {
// The file's SHA-256 in hex, or a null text when it cannot be read whole.
QString Sha256Of(QFile& file) {
#if VELTHORN_OPENSSL_SHA256
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0) return {};
        if (read == 0) break;
        if (EVP_DigestUpdate(context.get(), block.constData(), static_cast<size_t>(read)) != 1)
            return {};
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex());
#else
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return {};
    return QString::fromLatin1(hash.result().toHex());
#endif
}
}  // namespace

ListFile ListFileOf(const QString& path) {
    ListFile list;
    list.name = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return list;
    const QString sha256 = Sha256Of(file);
    if (sha256.isNull()) return list;
    list.size = file.size();
    list.sha256 = sha256;
    return list;
}

JournalRun::JournalRun(const QString& journalPath, const QString& kind, int64_t undoes,
                       const QString& product, const QString& engine, const ListFile& list,
                       const QStringList& tablesToRead, ProductOpener open)
    : open_(std::move(open)) {
    const QString folder = QFileInfo(journalPath).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw VelthornError(
            QStringLiteral("cannot make the folder of the journal %1").arg(journalPath));
    }
    store_ = JournalStore::Open(journalPath, true);
    store_->StopUnendedRuns();
    const int64_t run =
        store_->BeginRun(kind, undoes, product, engine, list, QDateTime::currentDateTime());
    recorder_ =
        std::make_unique<Recorder>(*store_, run, open_ ? tablesToRead : QStringList(), open_);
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
    if (recorder_->holdsImage()) {
        // The tables read before the first write are compared with the product as the run left
        // it. Where that fails the image stays: undo compares it when it next reads the run.
        try {
            std::unique_ptr<sql::Connection> connection = open_();
            recorder_->CompareImage(*connection);
            connection->Close();
        } catch (const VelthornError&) {
        } catch (const std::exception&) {
        }
    }
    if (!recorder_->seen()) store_->SetUnseen(number(), recorder_->unseenWhy());
    store_->EndRun(number(), outcome, counts, QDateTime::currentDateTime());
}

}  // namespace velthorn::journal
