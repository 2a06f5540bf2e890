// The platform seam on Windows.
#include <windows.h>
// clang-format off: conio.h and io.h after windows.h
#include <conio.h>
#include <fcntl.h>
#include <io.h>
// clang-format on
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "base/Platform.h"

namespace velthorn::platform {

namespace {
std::wstring Native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// Names Windows keeps for devices in every folder (NUL, CON, COM1, ...).
bool IsDeviceName(const QString& path) {
    QString name = QFileInfo(path).completeBaseName().toUpper();
    static const QStringList devices = {"CON", "PRN", "AUX", "NUL"};
    if (devices.contains(name)) return true;
    return (name.startsWith("COM") || name.startsWith("LPT")) && name.size() == 4 &&
           name.at(3).isDigit();
}
}  // namespace

bool IsTerminal(FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

PathKind KindOf(const QString& path) {
    if (path.startsWith(QLatin1String("\\\\.\\")) || IsDeviceName(path)) return PathKind::Other;
    const DWORD attributes = GetFileAttributesW(Native(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::Other;
    return PathKind::Regular;
}

namespace {
// The volume and file index of an existing file, through links (the handle opens the target).
bool IdentityOf(const QString& path, BY_HANDLE_FILE_INFORMATION* info) {
    HANDLE handle =
        CreateFileW(Native(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(handle, info) != 0;
    CloseHandle(handle);
    return ok;
}
}  // namespace

bool SameFile(const QString& a, const QString& b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    if (!IdentityOf(a, &first) || !IdentityOf(b, &second)) return false;
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

QString FileIdentity(const QString& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!IdentityOf(path, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return QString();
    }
    const quint64 index = (static_cast<quint64>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return QStringLiteral("%1-%2")
        .arg(static_cast<qulonglong>(info.dwVolumeSerialNumber), 0, 16)
        .arg(static_cast<qulonglong>(index), 0, 16);
}

QString MoveIntoPlace(const QString& from, const QString& to) {
    if (MoveFileExW(Native(from).c_str(), Native(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return QString();
    }
    return QStringLiteral("Windows error %1").arg(GetLastError());
}

namespace {
volatile LONG g_interruption = 0;

void Note(int signal) {
    InterlockedCompareExchange(&g_interruption, signal, 0);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            Note(SIGINT);
            return TRUE;
        case CTRL_CLOSE_EVENT:
            // The console window closes: the run is given the moment it needs to end cleanly.
            Note(1);
            Sleep(5000);
            return TRUE;
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            Note(SIGTERM);
            Sleep(5000);
            return TRUE;
        default:
            return FALSE;
    }
}

void OnSignal(int signal) {
    Note(signal);
    std::signal(signal, OnSignal);
}
}  // namespace

void CatchInterruptions() {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    std::signal(SIGTERM, OnSignal);
}

int PendingInterruption() {
    return static_cast<int>(g_interruption);
}

QString ReadHidden(const QString& prompt) {
    if (!_isatty(_fileno(stdin))) return QString();
    std::fputws(prompt.toStdWString().c_str(), stderr);
    std::fflush(stderr);
    QString line;
    for (;;) {
        const wint_t c = _getwch();
        if (c == L'\r' || c == L'\n') break;
        if (c == 3) {
            // Ctrl+C at the prompt ends the program as it ends a run; nothing has begun yet.
            std::fputws(L"\n", stderr);
            std::fflush(stderr);
            std::_Exit(128 + SIGINT);
        }
        if (c == L'\b') {
            line.chop(1);
            continue;
        }
        line += QChar(static_cast<char16_t>(c));
    }
    std::fputws(L"\n", stderr);
    return line;
}

bool CanShowWindow() {
    return true;
}

void LeaveOwnConsole() {
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();
}

void PrepareConsole() {
    // Thai texts go out as UTF-8; the console shows them as such. Lines end in "\n" as on
    // Linux, so that scripts read the same output from both.
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace velthorn::platform
