// The stand-alone commands: a backup put back in place, an Access file copied into SQLite.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <climits>
#include <cstdio>
#include <functional>

#include "app/Commands.h"
#include "base/Error.h"
#include "base/Text.h"
#ifdef VELTHORN_HAS_ACCESS_IMPORT
#include "importer/AccessImport.h"
#endif
#include "sql/Backup.h"
#include "sql/ConnectionKinds.h"

namespace velthorn::app {

void Print(FILE* stream, const QString& text) {
    // Messages carry names, headings and values from files: their control characters are shown.
    const QByteArray bytes = ShownText(text).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

const char* SignalName(int signal) {
    switch (signal) {
        case 2:
            return "an interrupt (Ctrl+C)";
        case 15:
            return "a terminate request";
        case 1:
            return "a hang-up (the terminal closed)";
        default:
            return "a signal";
    }
}

namespace {
// A command that runs to its end: its failure is reported on standard error.
int RunCommand(int argc, char** argv, const std::function<void()>& command) {
    QCoreApplication application(argc, argv);
    try {
        command();
        return kExitFinished;
    } catch (const VelthornError& error) {
        Print(stderr, "velthorn: " + error.message() + "\n");
        return kExitFailed;
    }
}
}  // namespace

int RunRestore(int argc, char** argv, const Options& options) {
    return RunCommand(argc, argv, [&options] {
        // Taken as the run takes them, without leading and trailing blanks.
        const QString backup = TrimBlanks(options.restore);
        const QString data = TrimBlanks(options.data);
        const sql::Restored restored = sql::RestoreBackup(backup, data, sql::kFileCommandTimeout);
        if (!restored.setAside.isEmpty()) {
            Print(stdout,
                  QStringLiteral("the damaged %1 was kept as %2\n").arg(data, restored.setAside));
        }
        // An Access file's version is its driver's to read.
        Print(stdout, restored.version.isEmpty()
                          ? QStringLiteral("%1 restored from %2\n").arg(data, backup)
                          : QStringLiteral("%1 restored from %2 (version %3)\n")
                                .arg(data, backup, restored.version));
    });
}

#ifdef VELTHORN_HAS_ACCESS_IMPORT
// The Access reader works on files that may be damaged in any way; it runs in a process of its
// own, so that whatever a damaged file does to it (a crash, an endless loop), the command ends
// with a clear error and leaves no file behind. The reader says it is alive once it has read the
// file's table list and then every thousand rows; one that falls silent is stopped.
namespace {
const QByteArray kAlive = "#alive\n";

// How long the reader may be silent: opening a sound file and reading its table list takes a
// moment whatever its size; between two signs of life it reads a thousand rows.
int SilenceLimitMs(bool tablesRead, qint64 fileSize) {
    return tablesRead ? 30000 : 5000 + static_cast<int>(qMin<qint64>(fileSize / 50000, 600000));
}
}  // namespace

int RunImport(int argc, char** argv, const Options& options) {
    return RunCommand(argc, argv, [&options] {
        if (QFileInfo::exists(options.importTo)) {
            throw VelthornError(QStringLiteral("%1 exists already: give the name of a new file")
                                    .arg(options.importTo));
        }
        const QString part = importer::WorkingName(options.importTo);
        QFile::remove(part);
        QProcess reader;
        reader.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--import-access-copy"), options.importFrom, part});
        const qint64 size = QFileInfo(options.importFrom).size();
        QByteArray said;
        bool tablesRead = false;
        bool silent = false;
        while (reader.state() != QProcess::NotRunning) {
            if (reader.waitForReadyRead(SilenceLimitMs(tablesRead, size))) {
                said += reader.readAllStandardOutput();
                tablesRead = tablesRead || said.contains(kAlive);
                continue;
            }
            if (reader.state() == QProcess::NotRunning) break;
            silent = true;
            reader.kill();
            reader.waitForFinished();
        }
        reader.waitForFinished();
        said += reader.readAllStandardOutput();
        const QString told = QString::fromUtf8(reader.readAllStandardError()).trimmed();
        if (silent || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
            // The copy and whatever SQLite kept beside it while the reader wrote it.
            for (const char* companion : {"", "-journal", "-wal", "-shm"})
                QFile::remove(part + QLatin1String(companion));
            QString reason;
            if (silent) {
                reason = QStringLiteral("the file is damaged: the reader went round in circles");
            } else if (reader.exitStatus() != QProcess::NormalExit) {
                reason = QStringLiteral("the file is damaged: the reader stopped on it");
            } else {
                // The reader's own reason is its last line; mdbtools' warnings come before it.
                reason = told.section(u'\n', -1).remove(QStringLiteral("velthorn: "));
            }
            throw VelthornError(
                QStringLiteral("cannot copy %1: %2").arg(options.importFrom, reason));
        }
        importer::PutInPlace(part, options.importTo);
        said.replace(kAlive, QByteArray());
        Print(stdout, QString::fromUtf8(said));
    });
}

// The reader's side of the import: the copy into the working file, in this process.
int RunImportCopy(int argc, char** argv, const QString& accessFile, const QString& part) {
    return RunCommand(argc, argv, [&] {
        const auto alive = [] {
            std::fwrite(kAlive.constData(), 1, static_cast<size_t>(kAlive.size()), stdout);
            std::fflush(stdout);
        };
        for (const importer::ImportedTable& table : importer::CopyTables(accessFile, part, alive)) {
            Print(stdout, QStringLiteral("%1: %2 rows\n").arg(table.name).arg(table.rows));
        }
    });
}

#else

// Where the Access driver itself is installed (Windows), the files are read through it.
int RunImport(int argc, char** argv, const Options&) {
    return RunCommand(argc, argv, [] {
        throw VelthornError(QStringLiteral(
            "--import-access is not part of this build: on Windows the Access driver reads "
            "Access price lists as they are; give the .mdb or .accdb file to --price-list"));
    });
}

int RunImportCopy(int argc, char** argv, const QString&, const QString&) {
    return RunImport(argc, argv, Options{});
}
#endif

}  // namespace velthorn::app
