// The platform seam on Linux (and other POSIX systems).
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "base/Platform.h"

namespace velthorn::platform {

bool IsTerminal(FILE* stream) {
    return isatty(fileno(stream)) != 0;
}

PathKind KindOf(const QString& path) {
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0) return PathKind::Missing;
    if (S_ISLNK(info.st_mode)) return PathKind::Link;
    if (S_ISREG(info.st_mode)) return PathKind::Regular;
    if (S_ISDIR(info.st_mode)) return PathKind::Directory;
    return PathKind::Other;
}

bool SameFile(const QString& a, const QString& b) {
    struct stat first {
    }, second{};
    if (stat(QFile::encodeName(a).constData(), &first) != 0) return false;
    if (stat(QFile::encodeName(b).constData(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

QString FileIdentity(const QString& path) {
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISDIR(info.st_mode))
        return QString();
    return QStringLiteral("%1-%2")
        .arg(static_cast<qulonglong>(info.st_dev), 0, 16)
        .arg(static_cast<qulonglong>(info.st_ino), 0, 16);
}

QString MoveIntoPlace(const QString& from, const QString& to) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return QString();
    return QString::fromLocal8Bit(std::strerror(errno));
}

namespace {
volatile sig_atomic_t g_interruption = 0;

void Note(int signal) {
    if (g_interruption == 0) g_interruption = signal;
}
}  // namespace

void CatchInterruptions() {
    struct sigaction action {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int PendingInterruption() {
    return g_interruption;
}

namespace {
// The terminal as it was before a password prompt turned its echo off.
int g_promptTerminal = -1;
termios g_promptSaved{};

// An interruption at the prompt: the echo comes back before the program ends as the signal
// ends it, so that the terminal is not left showing nothing of what is typed.
void EndAtPrompt(int signal) {
    tcsetattr(g_promptTerminal, TCSANOW, &g_promptSaved);
    const char newline = '\n';
    (void)!write(STDERR_FILENO, &newline, 1);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}
}  // namespace

QString ReadHidden(const QString& prompt) {
    const int in = fileno(stdin);
    if (!isatty(in)) return QString();
    termios saved{};
    tcgetattr(in, &saved);
    g_promptTerminal = in;
    g_promptSaved = saved;
    // The ways a prompt is interrupted are caught before the echo goes off (those the program
    // was told to ignore stay ignored).
    const int interruptions[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction restore {};
    restore.sa_handler = EndAtPrompt;
    sigemptyset(&restore.sa_mask);
    struct sigaction before[std::size(interruptions)] = {};
    for (std::size_t i = 0; i < std::size(interruptions); ++i) {
        sigaction(interruptions[i], nullptr, &before[i]);
        if (before[i].sa_handler != SIG_IGN) sigaction(interruptions[i], &restore, nullptr);
    }
    // Echo goes off before the prompt shows, so that nothing typed after it is ever seen.
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(in, TCSANOW, &quiet);
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
    char buffer[1024];
    const bool read = std::fgets(buffer, sizeof buffer, stdin) != nullptr;
    tcsetattr(in, TCSANOW, &saved);
    for (std::size_t i = 0; i < std::size(interruptions); ++i)
        sigaction(interruptions[i], &before[i], nullptr);
    std::fputs("\n", stderr);
    if (!read) return QString();
    QString line = QString::fromLocal8Bit(buffer);
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

bool CanShowWindow() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

void PrepareConsole() {}
void LeaveOwnConsole() {}

}  // namespace velthorn::platform
