/*
 * Reads Excel 97-2003 workbooks by running a separate reader program and parsing the binary
 * records it writes to standard output; what it writes to standard error is kept as the reason
 * when it fails. XlsProcess starts the child with posix_spawn and checks the protocol header; each
 * Next then takes one row record. Take waits with poll, asks `stop` between waits and gives up
 * after too long a silence. ReaderProcess owns the pid and both pipe ends, and kills and reaps the
 * child in its destructor, so an exception thrown anywhere leaves no process behind. Builds
 * without VELTHORN_HAS_XLS, and Windows builds, read no .xls.
 */
#include "office/XlsReader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "base/Error.h"
#include "office/ReadLimits.h"
#include "office/xls/XlsProtocol.h"

#if defined(VELTHORN_HAS_XLS) && !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

extern char** environ;
#endif

namespace velthorn::office {

// The environment variable wins; otherwise the program is looked for beside this executable, found
// through /proc/self/exe.
QString XlsReaderProgram() {
    const QString named = qEnvironmentVariable("VELTHORN_XLS_READER");
    if (!named.isEmpty()) return named;
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(self).absoluteDir().filePath(QStringLiteral("velthorn-xls-reader"));
}

#if defined(VELTHORN_HAS_XLS) && !defined(_WIN32)

namespace {

// A sound workbook's reader reads its whole file before it says anything: the time that may take
// grows with the file. Between two rows it is never silent for long.
int FirstWordMs(qint64 fileSize) {
    // For a 5,000,000-byte file: 20000 + 500 = 20500 ms. The added part stops at 100000, so the
    // wait is never more than 120000 ms.
    return 20000 + static_cast<int>(std::min<qint64>(fileSize / 10000, 100000));
}
constexpr int kBetweenRowsMs = 20000;
constexpr int kPollMs = 200;

// The reader process and its two pipes, killed and reaped however the reading ends (a stop
// request raises out of the middle of it).
struct ReaderProcess {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
    int status = 0;  // its exit status, once it ended on its own
    int signal = 0;  // the signal that ended it
    ReaderProcess() = default;
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;
    ~ReaderProcess() { End(true); }

    // With `kill` the child is sent SIGKILL first, so waitpid cannot block on a reader that is
    // still running; waitpid is retried on EINTR. Setting pid to -1 keeps a later End, such as the
    // destructor's, from waiting a second time.
    void End(bool kill) {
        if (pid > 0) {
            if (kill) ::kill(pid, SIGKILL);
            int raw = 0;
            while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
            }
            pid = -1;
            if (WIFEXITED(raw)) status = WEXITSTATUS(raw);
            if (WIFSIGNALED(raw)) signal = WTERMSIG(raw);
        }
        CloseOut();
        CloseErr();
    }
    // Each close also sets the descriptor to -1, so closing twice does no harm.
    void CloseOut() {
        if (out >= 0) ::close(out);
        out = -1;
    }
    void CloseErr() {
        if (err >= 0) ::close(err);
        err = -1;
    }
};

class XlsProcess : public SheetRows {
  public:
    XlsProcess(const QString& path, const QString& sheet, StopCheck stop)
        : path_(path), stop_(std::move(stop)) {
        const QString program = XlsReaderProgram();
        if (!QFileInfo(program).isExecutable()) {
            throw VelthornError(QStringLiteral("%1 cannot be read: the reader of Excel 97-2003 "
                                               "workbooks (%2) is missing beside the program")
                                    .arg(path, program));
        }
        // The first wait grows with the file's size; once the header has arrived it drops to
        // kBetweenRowsMs.
        silenceMs_ = FirstWordMs(QFileInfo(path).size());
        int out[2], err[2];
        // O_CLOEXEC keeps these descriptors out of spawned programs; dup2 in the child leaves the
        // flag off descriptors 1 and 2.
        if (pipe2(out, O_CLOEXEC) != 0) Fail(QString::fromLocal8Bit(std::strerror(errno)));
        if (pipe2(err, O_CLOEXEC) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            Fail(QString::fromLocal8Bit(std::strerror(errno)));
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        const QByteArray programBytes = QFile::encodeName(program);
        const QByteArray pathBytes = QFile::encodeName(path);
        const QByteArray sheetBytes = sheet.toUtf8();
        // The arguments are the program, the file path and the sheet name in UTF-8 (empty when no
        // sheet is named).
        char* argv[] = {const_cast<char*>(programBytes.constData()),
                        const_cast<char*>(pathBytes.constData()),
                        const_cast<char*>(sheetBytes.constData()), nullptr};
        const int spawned =
            posix_spawn(&child_.pid, programBytes.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        // The parent closed its write ends above, so end-of-file on these read ends means the
        // child has closed its output.
        child_.out = out[0];
        child_.err = err[0];
        // pid is reset so that End does not wait on an undefined value, and Fail closes the read
        // ends stored just before.
        if (spawned != 0) {
            child_.pid = -1;
            Fail(QStringLiteral("the reader of Excel 97-2003 workbooks cannot start: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(spawned))));
        }
        // If the reader ends before writing the header, Take raises with whatever it said.
        const QByteArray header = Take(xls::kProtocolHeader.size());
        if (header != xls::kProtocolHeader) Garbled();
        silenceMs_ = kBetweenRowsMs;
    }

    bool Next(SheetRow& row) override {
        // After the end record, further calls return false without reading anything.
        if (ended_) return false;
        const char tag = Take(1)[0];
        if (tag == xls::kEndTag) {
            ended_ = true;
            Finish();
            // Even after a proper end record, a nonzero status or a signal makes the reading fail.
            if (child_.status != 0 || child_.signal != 0) ReaderFailed();
            return false;
        }
        if (tag != xls::kRowTag) Garbled();
        // A row record is its tag, a 4-byte little-endian row number and a 2-byte cell count.
        const QByteArray head = Take(6);
        const quint32 number = qFromLittleEndian<quint32>(head.constData());
        const quint16 count = qFromLittleEndian<quint16>(head.constData() + 4);
        // Row numbers must rise strictly, so a repeated or out-of-order row is taken for damage.
        if (number == 0 || number > xls::kMostRows || number <= lastRow_ ||
            count > xls::kMostColumns)
            Garbled();
        lastRow_ = number;
        row.number = number;
        row.cells.clear();
        qsizetype characters = 0;
        for (quint16 i = 0; i < count; ++i) {
            // A cell's head is a 2-byte column, a 1-byte kind and a 4-byte length, followed by
            // that many bytes of UTF-8.
            const QByteArray cellHead = Take(7);
            const quint16 column = qFromLittleEndian<quint16>(cellHead.constData());
            const auto kind = static_cast<unsigned char>(cellHead[2]);
            const quint32 length = qFromLittleEndian<quint32>(cellHead.constData() + 3);
            // The length is bounded before its bytes are taken, and the decoded size is checked
            // again below.
            if (column >= xls::kMostColumns || kind > static_cast<int>(CellKind::NoResult) ||
                length > 4 * limits::kCellCharacters)
                Garbled();
            SheetCell cell{QString::fromUtf8(Take(length)), static_cast<CellKind>(kind)};
            if (cell.text.size() > limits::kCellCharacters) Garbled();
            characters += cell.text.size();
            // Columns between the cells stay empty, and a repeated column overwrites the earlier
            // cell.
            if (row.cells.size() <= column) row.cells.resize(column + 1u);
            row.cells[column] = std::move(cell);
        }
        if (characters > limits::kRowCharacters) Garbled();
        return true;
    }

  private:
    // The child is killed before the error is thrown.
    [[noreturn]] void Fail(const QString& why) {
        child_.End(true);
        throw VelthornError(QStringLiteral("%1 cannot be read: %2").arg(path_, why));
    }
    [[noreturn]] void Garbled() {
        Fail(QStringLiteral("the file is damaged: its reader lost its way in it"));
    }

    // The reader's end: what it said is the reason when it stopped on its own.
    [[noreturn]] void ReaderFailed() {
        // Only the last line of standard error counts, with the text up to the last
        // "velthorn-xls-reader: " removed: "velthorn-xls-reader: no sheet X" gives "no sheet X",
        // thrown without the path.
        const QString told = QString::fromUtf8(said_).trimmed().section(u'\n', -1);
        if (!told.isEmpty()) {
            throw VelthornError(told.section(QStringLiteral("velthorn-xls-reader: "), -1));
        }
        // Reached with status 0 as well when the output closed before a full record.
        Fail(child_.signal != 0
                 ? QStringLiteral("the file is damaged: its reader stopped on it "
                                  "(signal %1)")
                       .arg(child_.signal)
                 : QStringLiteral("its reader stopped with status %1").arg(child_.status));
    }

    // The next `size` bytes of the reader's output, waiting for them while asking to stop.
    QByteArray Take(qsizetype size) {
        int silent = 0;
        while (buffer_.size() - at_ < size) {
            // The output closed before `size` bytes arrived: the reader ended early.
            if (child_.out < 0) {
                Finish();
                ReaderFailed();
            }
            if (stop_) stop_();
            pollfd fds[2] = {{child_.out, POLLIN, 0}, {child_.err, POLLIN, 0}};
            // Standard error is polled only while it is open.
            const int ready = ::poll(fds, child_.err >= 0 ? 2 : 1, kPollMs);
            if (ready < 0) {
                if (errno == EINTR) continue;
                Fail(QString::fromLocal8Bit(std::strerror(errno)));
            }
            if (ready == 0) {
                // Silence adds up only over whole timeouts in a row; any activity, on either pipe,
                // resets it.
                silent += kPollMs;
                if (silent >= silenceMs_) {
                    Fail(
                        QStringLiteral("the file is damaged: its reader went round in circles "
                                       "on it"));
                }
                continue;
            }
            silent = 0;
            // Standard error is drained as well, so that a full pipe cannot block the reader's
            // writes while this side waits for rows.
            if (child_.err >= 0 && (fds[1].revents & (POLLIN | POLLHUP)) &&
                !Drain(child_.err, said_, kMostSaid))
                child_.CloseErr();
            if (fds[0].revents & (POLLIN | POLLHUP)) {
                // Once everything buffered has been taken, the buffer is emptied before more is
                // read.
                if (at_ > 0 && at_ == buffer_.size()) {
                    buffer_.clear();
                    at_ = 0;
                }
                if (!Drain(child_.out, buffer_, std::numeric_limits<qsizetype>::max()))
                    child_.CloseOut();
            }
        }
        const QByteArray taken = buffer_.mid(at_, size);
        at_ += size;
        // After 1 MiB has been taken, the taken bytes are dropped, so the buffer does not grow
        // with the file.
        if (at_ > (1 << 20)) {
            buffer_.remove(0, at_);
            at_ = 0;
        }
        return taken;
    }

    // Reads what is there; false at the end of the stream. `most` bounds what is kept.
    static bool Drain(int fd, QByteArray& into, qsizetype most) {
        char chunk[65536];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        // EINTR and EAGAIN leave the stream open.
        if (got < 0) return errno == EINTR || errno == EAGAIN;
        if (got == 0) return false;
        // Bytes past `most` are read and dropped, so the child is never blocked. The check comes
        // before the append, so the kept text may exceed `most` by one chunk.
        if (into.size() < most) into.append(chunk, got);
        return true;
    }

    // The reader ended on its own (its output closed, or it said its last): what it said on
    // standard error is read to its end, and the process reaped.
    void Finish() {
        // Standard error is read until the child closes it, and the child is then reaped without
        // being killed.
        child_.CloseOut();
        while (child_.err >= 0 && Drain(child_.err, said_, kMostSaid)) {
        }
        child_.End(false);
    }

    static constexpr qsizetype kMostSaid = 64 * 1024;
    QString path_;
    StopCheck stop_;
    ReaderProcess child_;
    int silenceMs_ = kBetweenRowsMs;
    QByteArray buffer_;
    // The offset of the first byte in buffer_ that has not been taken yet.
    qsizetype at_ = 0;
    QByteArray said_;
    // The last row number given, which the next one must exceed.
    quint32 lastRow_ = 0;
    bool ended_ = false;
};

}  // namespace

bool ReadsXls() {
    return true;
}

std::unique_ptr<SheetRows> OpenXls(const QString& path, const QString& sheet, StopCheck stop) {
    return std::make_unique<XlsProcess>(path, sheet, std::move(stop));
}

#else

bool ReadsXls() {
    return false;
}

// Raises for any sheet, without reading the file.
std::unique_ptr<SheetRows> OpenXls(const QString& path, const QString&, StopCheck) {
    throw VelthornError(QStringLiteral("%1 is an Excel 97-2003 workbook (.xls), which this build "
                                       "does not read: save it as .xlsx or .csv")
                            .arg(path));
}

#endif

}  // namespace velthorn::office
