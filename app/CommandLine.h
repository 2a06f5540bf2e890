#pragma once
// The command-line contract of velthorn (other programs rely on it).
#include <QString>
#include <QStringList>
#include <optional>

#include "base/OutputFile.h"

namespace velthorn::app {

struct Options {
    bool help = false;
    bool version = false;
    bool window = false;  // open the window, with any paths given filled in
    QString priceList;
    QString data;  // the product database file
    QString server, database, login, password;
    bool serverGiven = false;
    bool passwordGiven = false;  // --password named; else VELTHORN_PASSWORD or a prompt
    bool clientMachine = false;  // "this computer is the server machine" not ticked
    bool reorganise = false;
    QString trace;
    QString report;                // the change report: a workbook (.xlsx), else CSV
    QString importFrom, importTo;  // --import-access FILE OUT.db
    bool preview = false;          // run, report, and undo it all
    bool rowByRow = false;         // the statements of each row in turn, not the bulk engine
    QString restore;               // --restore BACKUP --data FILE
    // --prepare SUPPLIER_FILE --out LIST.db: a supplier's file into a prepared price list
    QString prepareFrom, out;
    QString profile, sheet, encoding;
    QString rejects;  // CSV of the rows not taken
    // The journal of the product database (--data or --server):
    QString undo;              // --undo N|last: the run to put back
    bool removeAdded = false;  // --remove-added: the rows the run added go too
    bool history = false;      // --history [PART]: the runs, and a part's prices across them
    QString historyPart;
    QString changes;     // --changes FILE.xlsx: what a run changed, as a workbook
    QString changesRun;  // --run N: that run's (default: the last)
};

// Parses the arguments (without the program name). On bad usage returns nothing and sets error.
std::optional<Options> ParseArguments(const QStringList& arguments, QString* error);

// The files the command reads, and the files it writes (other than the databases it updates in
// place), each with its option: the outputs are checked against them before anything is opened.
QList<GivenPath> Inputs(const Options& options);
QList<GivenPath> Outputs(const Options& options);
// The files velthorn keeps for itself beside the inputs (the product file's lock files): no
// output may replace them either.
QList<GivenPath> Kept(const Options& options);

// The run and the restore take their paths without leading and trailing blanks, as the window
// does. What is wrong when a path given with blanks names an existing file other than the one
// that would be opened (empty when nothing is): that file is never opened in its place.
QString CheckTrimmedPaths(const Options& options);

QString UsageText();

inline constexpr int kExitFinished = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitStopped = 2;
inline constexpr int kExitUsage = 64;

}  // namespace velthorn::app
