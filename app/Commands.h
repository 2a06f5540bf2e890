#pragma once
// The commands of velthorn besides the window: the headless update run and the stand-alone
// commands (restore, import, prepare, and the journal's undo, history and changes). Each returns
// the program's exit status.
#include "app/CommandLine.h"

namespace velthorn::app {

int RunHeadless(int argc, char** argv, Options options);
int RunRestore(int argc, char** argv, const Options& options);
int RunImport(int argc, char** argv, const Options& options);
int RunImportCopy(int argc, char** argv, const QString& accessFile, const QString& part);
int RunPrepare(int argc, char** argv, const Options& options);
// The journal's commands: a run put back, the runs and a part's prices, a run's changes.
int RunUndo(int argc, char** argv, Options options);
int RunHistory(int argc, char** argv, Options options);
int RunChanges(int argc, char** argv, Options options);

// The server password: given, or from the environment, or typed at a prompt.
void TakePassword(Options& options);

// Writes to a standard stream as UTF-8.
void Print(FILE* stream, const QString& text);
// What ended a command, for messages: "an interrupt (Ctrl+C)".
const char* SignalName(int signal);

}  // namespace velthorn::app
