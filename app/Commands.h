#pragma once
// The commands of velthorn besides the window: the headless update run and the stand-alone
// commands (restore, import, prepare). Each returns the program's exit status.
#include "app/CommandLine.h"

namespace velthorn::app {

int RunHeadless(int argc, char** argv, Options options);
int RunRestore(int argc, char** argv, const Options& options);
int RunImport(int argc, char** argv, const Options& options);
int RunImportCopy(int argc, char** argv, const QString& accessFile, const QString& part);
int RunPrepare(int argc, char** argv, const Options& options);

// Writes to a standard stream as UTF-8.
void Print(FILE* stream, const QString& text);
// What ended a command, for messages: "an interrupt (Ctrl+C)".
const char* SignalName(int signal);

}  // namespace velthorn::app
