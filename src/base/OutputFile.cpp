#include "base/OutputFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "base/DatabaseFile.h"
#include "base/Error.h"
#include "base/Platform.h"

namespace velthorn {

namespace {

// The files SQLite keeps beside a database while it works on it.
const char* const kCompanions[] = {"", "-wal", "-shm", "-journal"};

QString Absolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The names a path is known by: as given (made absolute), and with every link on the way
// resolved (for a file not there yet: its folder's). SQLite keeps its working files beside the
// real name, whatever name the database was opened by.
QStringList Spellings(const QString& path) {
    QStringList names{Absolute(path)};
    const QFileInfo info(path);
    QString real = info.canonicalFilePath();
    if (real.isEmpty()) {
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (!folder.isEmpty()) real = QDir(folder).filePath(info.fileName());
    }
    if (!real.isEmpty() && !names.contains(real)) names << real;
    return names;
}

bool SameName(const QString& a, const QString& b) {
#ifdef _WIN32
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

// `output` is, through any link, the file `other` names with `companion` added to its name.
bool Names(const QString& output, const QString& other, const char* companion = "") {
    const QStringList outputNames = Spellings(output);
    for (const QString& name : Spellings(other)) {
        const QString file = name + QLatin1String(companion);
        if (platform::SameFile(output, file)) return true;
        for (const QString& outputName : outputNames) {
            if (SameName(outputName, file)) return true;
        }
    }
    return false;
}

// What the path names; an existing database counts only when `databases` is set (the more
// precise reason, that it is an input, is given first).
QString CheckKind(const GivenPath& output, bool databases) {
    const QString& path = output.path;
    if (path.isEmpty()) return QStringLiteral("%1: no file named").arg(output.role);
    switch (platform::KindOf(path)) {
        case platform::PathKind::Missing:
            break;
        case platform::PathKind::Regular:
            if (databases && !output.targetCheckedByCommand &&
                (IsSqliteFile(path) || IsAccessFile(path))) {
                return QStringLiteral("%1: %2 is a database; it is never replaced by this output")
                    .arg(output.role, path);
            }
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

}  // namespace

QString CheckOutput(const GivenPath& output) {
    return CheckKind(output, true);
}

QString CheckOutputs(const QList<GivenPath>& inputs, const QList<GivenPath>& outputs,
                     const QList<GivenPath>& kept) {
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        const GivenPath& output = outputs[i];
        QString wrong = CheckKind(output, false);
        if (!wrong.isEmpty()) return wrong;
        for (const GivenPath& input : inputs) {
            if (input.path.isEmpty()) continue;
            for (const char* companion : kCompanions) {
                if (Names(output.path, input.path, companion)) {
                    return QStringLiteral("%1: %2 is %3; an output never replaces an input")
                        .arg(output.role, output.path,
                             *companion ? QStringLiteral("a working file of %1").arg(input.role)
                                        : input.role);
                }
            }
        }
        for (const GivenPath& own : kept) {
            if (!own.path.isEmpty() && Names(output.path, own.path)) {
                return QStringLiteral(
                           "%1: %2 is %3, which velthorn keeps for itself; name "
                           "another file")
                    .arg(output.role, output.path, own.role);
            }
        }
        for (qsizetype j = 0; j < i; ++j) {
            if (Names(output.path, outputs[j].path)) {
                return QStringLiteral("%1 and %2 name the same file %3")
                    .arg(outputs[j].role, output.role, output.path);
            }
        }
        wrong = CheckKind(output, true);
        if (!wrong.isEmpty()) return wrong;
    }
    return QString();
}

// Passes every write on to the file and remembers the first that failed or fell short, with its
// reason: QSaveFile takes a short write (the disk filled up) for a success, and forgets an
// error by the next operation.
class OutputFile::CheckedWrites : public QIODevice {
  public:
    explicit CheckedWrites(QSaveFile* file) : file_(file) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    const QString& failure() const { return failure_; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (!failure_.isEmpty()) return -1;
        qint64 done = 0;
        while (done < size) {
            // The rest of a short write is written again: it fails with the reason.
            const qint64 written = file_->write(data + done, size - done);
            if (written <= 0) {
                failure_ = file_->errorString();
                setErrorString(failure_);
                return -1;
            }
            done += written;
        }
        return done;
    }

  private:
    QSaveFile* file_;
    QString failure_;
};

OutputFile::OutputFile(QString path, bool ownerOnly)
    : path_(std::move(path)), ownerOnly_(ownerOnly) {}

OutputFile::~OutputFile() {
    writes_.reset();
    if (file_ && file_->isOpen()) file_->cancelWriting();
}

void OutputFile::Open() {
    // Checked again right before writing: the name may have changed since the command began.
    const QString wrong = CheckOutput({QStringLiteral("output"), path_});
    if (!wrong.isEmpty())
        throw VelthornError(QStringLiteral("cannot write %1: %2").arg(path_, wrong));
    file_ = std::make_unique<QSaveFile>(path_);
    file_->setDirectWriteFallback(false);
    // Unbuffered: every write reaches the file at once, and one that falls short is seen.
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw VelthornError(QStringLiteral("cannot write %1: %2").arg(path_, file_->errorString()));
    }
    if (ownerOnly_) file_->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    writes_ = std::make_unique<CheckedWrites>(file_.get());
}

QIODevice& OutputFile::device() {
    if (!writes_)
        throw VelthornError(QStringLiteral("cannot write %1: it was not opened").arg(path_));
    return *writes_;
}

void OutputFile::Commit() {
    if (!file_ || !file_->isOpen()) {
        throw VelthornError(QStringLiteral("cannot write %1: it was not opened").arg(path_));
    }
    const auto discard = [this](const QString& reason) {
        file_->cancelWriting();
        file_->commit();
        return VelthornError(QStringLiteral("cannot write %1: %2").arg(path_, reason));
    };
    const QString wrong = CheckOutput({QStringLiteral("output"), path_});
    if (!wrong.isEmpty()) throw discard(wrong);
    if (!writes_->failure().isEmpty()) throw discard(writes_->failure());
    // What is still buffered is written here, not left to commit(), which does not report a
    // failure of that last write (a full disk) and would put a cut-off file in place.
    if (!file_->flush()) throw discard(file_->errorString());
    if (!file_->commit()) {
        throw VelthornError(QStringLiteral("cannot write %1: %2").arg(path_, file_->errorString()));
    }
}

}  // namespace velthorn
