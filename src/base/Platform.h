#pragma once
// What differs between Linux and Windows, behind one small seam: terminals, what a path names on
// disk, interruptions, a password typed without echo, and whether a screen is there.
#include <QString>
#include <cstdio>

namespace velthorn::platform {

// The stream is a terminal (progress is then one line rewritten in place).
bool IsTerminal(FILE* stream);

// What a path names, without following a link in its last part.
enum class PathKind { Missing, Regular, Link, Directory, Other };
PathKind KindOf(const QString& path);

// Both paths name the same existing file, through any link (symbolic or hard).
bool SameFile(const QString& a, const QString& b);

// What tells an existing file from every other on this machine, whatever name (link or hard
// link) it is reached by: on Linux its device and inode, on Windows its volume and file index,
// as text fit for a file name. Empty when the path names no file.
QString FileIdentity(const QString& path);

// Puts `from` in place of `to` in one step, replacing a file there; empty on success, else the
// reason.
QString MoveIntoPlace(const QString& from, const QString& to);

// Interruptions of a headless run (Ctrl+C, a terminate request, a closed terminal) are caught
// and noted instead of ending the program at once; the run asks for them between rows.
void CatchInterruptions();
// The interruption noted since CatchInterruptions, or 0. The value is the signal's number
// (SIGINT 2, SIGTERM 15, SIGHUP 1; on Windows the console events are mapped to these).
int PendingInterruption();

// Reads a line from the terminal without showing it; empty when there is no terminal.
QString ReadHidden(const QString& prompt);

// A window can be shown (on Linux: a display or a platform plug-in is named).
bool CanShowWindow();

// Standard output and error carry UTF-8 (on Windows the console is told so).
void PrepareConsole();
// The window alone is shown: a console opened only for this program (Windows, started from
// the desktop) is let go. A console the program was started from stays.
void LeaveOwnConsole();

}  // namespace velthorn::platform
