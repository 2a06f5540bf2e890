#include "base/OutputFile.h"

#include <QDir>
#include <QFileInfo>

#include "base/Error.h"
#include "base/Platform.h"

namespace velthorn {

namespace {

// The files SQLite keeps beside a database while it works on it.
const char* const kCompanions[] = {"", "-wal", "-shm", "-journal"};

QString Absolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool SamePath(const QString& a, const QString& b) {
    return Absolute(a) == Absolute(b) || platform::SameFile(a, b);
}

}  // namespace

QString CheckOutput(const GivenPath& output) {
    const QString& path = output.path;
    if (path.isEmpty()) return QStringLiteral("%1: no file named").arg(output.role);
    switch (platform::KindOf(path)) {
        case platform::PathKind::Missing:
        case platform::PathKind::Regular:
            break;
        case platform::PathKind::Link:
            return QStringLiteral("%1: %2 is a link; name a plain file, the link is not followed")
                .arg(output.role, path);
        case platform::PathKind::Directory:
            return QStringLiteral("%1: %2 is a folder; name a file").arg(output.role, path);
        case platform::PathKind::Other:
            return QStringLiteral("%1: %2 is not a plain file (a device or a pipe)")
                .arg(output.role, path);
    }
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir()) {
        return QStringLiteral("%1: the folder %2 does not exist")
            .arg(output.role, QDir::toNativeSeparators(folder.filePath()));
    }
    return QString();
}

QString CheckOutputs(const QList<GivenPath>& inputs, const QList<GivenPath>& outputs) {
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        const GivenPath& output = outputs[i];
        const QString wrong = CheckOutput(output);
        if (!wrong.isEmpty()) return wrong;
        for (const GivenPath& input : inputs) {
            if (input.path.isEmpty()) continue;
            for (const char* companion : kCompanions) {
                if (SamePath(output.path, input.path + QLatin1String(companion))) {
                    return QStringLiteral("%1: %2 is %3; an output never replaces an input")
                        .arg(output.role, output.path,
                             *companion ? QStringLiteral("a working file of %1").arg(input.role)
                                        : input.role);
                }
            }
        }
        for (qsizetype j = 0; j < i; ++j) {
            if (SamePath(output.path, outputs[j].path)) {
                return QStringLiteral("%1 and %2 name the same file %3")
                    .arg(outputs[j].role, output.role, output.path);
            }
        }
    }
    return QString();
}

OutputFile::OutputFile(QString path, bool ownerOnly)
    : path_(std::move(path)), ownerOnly_(ownerOnly) {}

OutputFile::~OutputFile() {
    if (file_ && file_->isOpen()) file_->cancelWriting();
}

void OutputFile::Open() {
    // Checked again right before writing: the name may have changed since the command began.
    const QString wrong = CheckOutput({QStringLiteral("output"), path_});
    if (!wrong.isEmpty())
        throw VelthornError(QStringLiteral("cannot write %1: %2").arg(path_, wrong));
    file_ = std::make_unique<QSaveFile>(path_);
    file_->setDirectWriteFallback(false);
    if (!file_->open(QIODevice::WriteOnly)) {
        throw VelthornError(QStringLiteral("cannot write %1: %2").arg(path_, file_->errorString()));
    }
    if (ownerOnly_) file_->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void OutputFile::Commit() {
    if (!file_ || !file_->isOpen()) {
        throw VelthornError(QStringLiteral("cannot write %1: it was not opened").arg(path_));
    }
    const QString wrong = CheckOutput({QStringLiteral("output"), path_});
    if (!wrong.isEmpty()) {
        file_->cancelWriting();
        file_->commit();
        throw VelthornError(QStringLiteral("cannot write %1: %2").arg(path_, wrong));
    }
    const bool failedBefore = file_->error() != QFileDevice::NoError;
    const QString earlier = file_->errorString();
    if (!file_->commit()) {
        throw VelthornError(QStringLiteral("cannot write %1: %2")
                                .arg(path_, failedBefore ? earlier : file_->errorString()));
    }
}

}  // namespace velthorn
