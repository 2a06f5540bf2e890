/*
 * Turns the program's arguments into an Options record and refuses any combination the commands do
 * not take, then answers questions the caller asks before anything is opened. ParseArguments first
 * takes every option into Options whatever else is given, and only then checks the combinations,
 * one command after another. Inputs, Kept and Outputs list the paths read, the files kept beside
 * them and the files to be written, so that no output can land on one of the others.
 * CheckTrimmedPaths catches a path given with blanks that names a different existing file from the
 * one the run would open.
 */
#include "app/CommandLine.h"

#include "BuildBrand.h"
#include "base/Platform.h"
#include "base/Text.h"
#include "form/frmCorvatel.h"
#include "journal/JournalPlace.h"
#include "office/TextDecoder.h"
#include "prepare/PrepareBeside.h"
#include "sql/ProductFileLock.h"

namespace velthorn::app {

// The exit statuses it lists, 0, 1, 2 and 64, are kExitFinished, kExitFailed, kExitStopped and
// kExitUsage of CommandLine.h, and 128+N is what the headless run's end handler passes to
// std::_Exit. A new command or status must be added both here and in the code.
QString UsageText() {
    return QStringLiteral(
        "usage:\n"
        "  velthorn                                   opens the window\n"
        "  velthorn --window [--price-list FILE] [--data FILE]\n"
        "                                             opens the window with these paths\n"
        "  velthorn --price-list FILE --data FILE [--reorganise] [--trace FILE]\n"
        "           [--report FILE.xlsx|FILE.csv] [--preview] [--row-by-row]\n"
        "  velthorn --price-list FILE --server NAME --database NAME --login NAME [--password "
        "TEXT]\n"
        "           [--client-machine] [--reorganise] [--trace FILE] [--report "
        "FILE.xlsx|FILE.csv]\n"
        "  velthorn --restore BACKUP --data FILE      puts a backup back in place of the file\n"
        "  velthorn --undo N|last [--remove-added] [--preview] (--data FILE | --server ...)\n"
        "                                             puts run N (or the last run) back\n"
        "  velthorn --history (--data FILE | --server ...) [PART]\n"
        "                                             the runs, and a part's prices across them\n"
        "  velthorn --changes FILE.xlsx [--run N] (--data FILE | --server ...)\n"
        "                                             what a run changed, as a workbook\n"
        "  velthorn --import-access FILE.mdb OUT.db   copies an Access file into a new SQLite "
        "file\n"
        "  velthorn --prepare FILE --out LIST.db [--profile FILE.ini] [--sheet NAME]\n"
        "           [--encoding NAME] [--rejects FILE.csv]\n"
        "                                             a supplier's file into a price list\n"
        "  velthorn --help | --version\n"
        "\n"
        "The headless run is the update run of the window's button: the same checks, messages and\n"
        "steps. Progress goes to standard error, the end message to standard output, followed by\n"
        "the change report when prices still differ.\n"
        "  --price-list FILE  the prepared price list, or the supplier's own file (.xlsx, .xls,\n"
        "                     .csv, .txt): that is first prepared into PriceList_<brand>.db\n"
        "                     beside it, with its profile (NAME.profile.ini) when there is one\n"
        "                     and the headings' own columns when not, the profile then written;\n"
        "                     the rows not taken are listed in NAME.rejects.csv\n"
        "  --data FILE        the product database file\n"
        "  --server ...       the product database on SQL Server; without --password the\n"
        "                     password is taken from VELTHORN_PASSWORD, or asked for on a\n"
        "                     terminal (other users of the machine can read --password)\n"
        "  --client-machine   this computer is not the server machine (the OLE DB kind)\n"
        "  --reorganise       reorganise the brand's alternate-number groups after the run\n"
        "  --trace FILE       write every statement sent (passwords masked), for support\n"
        "  --report FILE      write the change report: FILE.xlsx as a workbook (amounts as\n"
        "                     numbers), else as CSV (UTF-8 with a byte-order mark for Excel)\n"
        "  --preview          run the whole update, show its summary and report, then undo it:\n"
        "                     the databases are left exactly as they were\n"
        "  --row-by-row       send the statements of each list row in turn instead of one\n"
        "                     set-based statement for many rows (the same result, slower)\n"
        "--prepare reads a supplier's .xlsx or .xls workbook, or CSV or tab-separated text (the\n"
        "kind is told from the content), matches its headings to the list columns and writes a\n"
        "prepared price list for --price-list. Rows that cannot be taken are counted, and listed\n"
        "by --rejects. --out replaces only an earlier price list, never a product database.\n"
        "  --profile FILE.ini the supplier's sheet, heading row, encoding, decimal mark and\n"
        "                     headings ([source] and [columns] sections)\n"
        "  --sheet NAME       the workbook's sheet (default: the first)\n"
        "  --encoding NAME    a text file's encoding, UTF-8, UTF-16 or Thai Windows (CP874) by\n"
        "                     one of their names (default: told from the content)\n"
        "  --rejects FILE.csv the rows not taken, with the reason\n"
        "Before a run writes to a product database file, a copy is written beside it\n"
        "(FILE.YYYYMMDD-HHMMSS.bak; the last five are kept).\n"
        "Every run that writes is recorded in the product database's journal (beside a file,\n"
        "FILE.velthorn-log; for a server in the user's data folder): the rows it changed with\n"
        "their values before and after. The summary names the run's number.\n"
        "  --undo N|last      put back every row run N updated or deleted, where it still holds\n"
        "                     what the run left; rows changed since are left and listed\n"
        "  --remove-added     with --undo: the rows the run added go too (else they stay)\n"
        "  --preview          with --undo: show what would be put back, change nothing\n"
        "  --run N            with --changes: that run (default: the last)\n"
        "Output files are never an input, never followed through a link, and appear whole or not\n"
        "at all. Ctrl+C (or a terminate request) ends a run as closing the window does: the rows\n"
        "completed are kept, the row at hand is undone; run the same list again to finish.\n"
        "Exit status: 0 finished (--prepare: the list was written, rows may have been rejected);\n"
        "1 the run failed; 2 stopped before merging (a path, version or brand message, or another\n"
        "run on the same file); 64 bad usage; 128+N ended by signal N (130 Ctrl+C, 143\n"
        "terminate, 129 hang-up).\n");
}

// The loop only records values, so order does not matter and a repeated option keeps its last
// value: "--data a.db --data b.db" leaves data as b.db. The checks after the loop run in a fixed
// order: help, version and window; then prepare, restore and import; then the journal's commands;
// and last the update run. The first branch that fits returns.
std::optional<Options> ParseArguments(const QStringList& arguments, QString* error) {
    Options options;
    // error is written through without a check, so callers must pass a real QString.
    const auto fail = [error](const QString& message) {
        *error = message;
        return std::nullopt;
    };
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Takes the next argument whatever it looks like and advances i past it, so the loop does
        // not read it again. "--data --preview" sets data to "--preview". It returns false only
        // when the option is the last argument.
        const auto value = [&](QString* target) {
            if (i + 1 >= arguments.size()) return false;
            *target = arguments[++i];
            return true;
        };
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--window") {
            options.window = true;
        } else if (arg == "--price-list") {
            ok = value(&options.priceList);
        } else if (arg == "--data") {
            ok = value(&options.data);
        } else if (arg == "--server") {
            ok = value(&options.server);
            options.serverGiven = true;
        } else if (arg == "--database") {
            ok = value(&options.database);
        } else if (arg == "--login") {
            ok = value(&options.login);
        } else if (arg == "--password") {
            ok = value(&options.password);
            options.passwordGiven = true;
        } else if (arg == "--client-machine") {
            options.clientMachine = true;
        } else if (arg == "--reorganise") {
            options.reorganise = true;
        } else if (arg == "--trace") {
            ok = value(&options.trace);
        } else if (arg == "--report") {
            ok = value(&options.report);
        } else if (arg == "--preview") {
            options.preview = true;
        } else if (arg == "--row-by-row") {
            options.rowByRow = true;
        } else if (arg == "--restore") {
            ok = value(&options.restore);
        } else if (arg == "--import-access") {
            // Both values must follow. With only "--import-access FILE.mdb", importFrom is set but
            // the second value fails, and the message names --import-access.
            ok = value(&options.importFrom) && value(&options.importTo);
        } else if (arg == "--prepare") {
            ok = value(&options.prepareFrom);
        } else if (arg == "--out") {
            ok = value(&options.out);
        } else if (arg == "--profile") {
            ok = value(&options.profile);
        } else if (arg == "--sheet") {
            ok = value(&options.sheet);
        } else if (arg == "--encoding") {
            ok = value(&options.encoding);
        } else if (arg == "--rejects") {
            ok = value(&options.rejects);
        } else if (arg == "--undo") {
            ok = value(&options.undo);
        } else if (arg == "--remove-added") {
            options.removeAdded = true;
        } else if (arg == "--history") {
            options.history = true;
        } else if (arg == "--changes") {
            ok = value(&options.changes);
        } else if (arg == "--run") {
            ok = value(&options.changesRun);
        } else if (options.history && !arg.startsWith(QStringLiteral("--")) &&
                   options.historyPart.isEmpty()) {
            // Only the first bare word after --history becomes the part. A bare word given before
            // --history, or a second one, falls through to the unknown-argument error.
            options.historyPart = arg;
        } else {
            return fail(QStringLiteral("unknown argument: %1").arg(arg));
        }
        // Checked after each option, so the first option that lacks its value ends the parse.
        if (!ok) return fail(QStringLiteral("%1 needs a value").arg(arg));
    }
    // These three return before any check of combinations, so whatever else was parsed goes back
    // to the caller unchecked.
    if (options.help || options.version || options.window) return options;
    // Computed before the prepare branch, because these five options are refused further down
    // whenever --prepare is absent.
    const bool prepareOptions = !options.out.isEmpty() || !options.profile.isEmpty() ||
                                !options.sheet.isEmpty() || !options.encoding.isEmpty() ||
                                !options.rejects.isEmpty();
    if (!options.prepareFrom.isEmpty()) {
        if (options.out.isEmpty()) return fail(QStringLiteral("--prepare needs --out LIST.db"));
        // Options of the update run, the restore and the import are refused with --prepare.
        if (!options.priceList.isEmpty() || !options.data.isEmpty() || options.serverGiven ||
            !options.trace.isEmpty() || !options.report.isEmpty() || options.preview ||
            options.reorganise || !options.restore.isEmpty() || !options.importFrom.isEmpty()) {
            return fail(
                QStringLiteral("--prepare takes only --out, --profile, --sheet, "
                               "--encoding and --rejects"));
        }
        // The name is checked here against the decoder's own list, so a wrong --encoding is
        // reported as bad usage together with the names that are accepted.
        if (!options.encoding.isEmpty() && !office::EncodingNamed(options.encoding)) {
            return fail(QStringLiteral("--encoding %1: give one of %2")
                            .arg(options.encoding, office::EncodingNames()));
        }
        return options;
    }
    if (prepareOptions) {
        return fail(
            QStringLiteral("--out, --profile, --sheet, --encoding and --rejects go with "
                           "--prepare"));
    }
    if (!options.restore.isEmpty()) {
        // The count of exactly four arguments allows only "--restore BACKUP --data FILE", in
        // either order. Adding anything, for example --preview, makes five and fails.
        if (options.data.isEmpty() || arguments.size() != 4) {
            return fail(QStringLiteral("--restore BACKUP --data FILE"));
        }
        return options;
    }
    if (!options.importFrom.isEmpty()) {
        // Three arguments: the option and its two values, with nothing else.
        if (arguments.size() != 3) return fail(QStringLiteral("--import-access stands alone"));
        return options;
    }
    // Counts --undo, --history and --changes; more than one is refused, and exactly one selects
    // the journal branch below.
    const int journalCommands = (!options.undo.isEmpty() ? 1 : 0) + (options.history ? 1 : 0) +
                                (!options.changes.isEmpty() ? 1 : 0);
    if (journalCommands > 1) {
        return fail(QStringLiteral("give one of --undo, --history and --changes"));
    }
    // Checked whether or not a journal command was given, so --remove-added alone is refused here
    // rather than reported as nothing to do.
    if (options.removeAdded && options.undo.isEmpty()) {
        return fail(QStringLiteral("--remove-added goes with --undo"));
    }
    if (!options.changesRun.isEmpty() && options.changes.isEmpty()) {
        return fail(QStringLiteral("--run goes with --changes"));
    }
    if (journalCommands == 1) {
        if (!options.data.isEmpty() && options.serverGiven) {
            return fail(QStringLiteral("give either --data or --server, not both"));
        }
        if (options.data.isEmpty() && !options.serverGiven) {
            return fail(QStringLiteral("--data or --server is missing"));
        }
        // Among the update run's options only --preview may stay, and only with --undo. Passwords,
        // --login, --database and --client-machine are not refused here.
        if (!options.priceList.isEmpty() || !options.trace.isEmpty() || !options.report.isEmpty() ||
            options.reorganise || options.rowByRow || (options.preview && options.undo.isEmpty())) {
            return fail(QStringLiteral(
                "--undo takes --remove-added and --preview, --changes takes --run, and "
                "--history a part number; each with --data or --server alone"));
        }
        // toLongLong gives 0 for text that is not a whole number, so "abc", "3x", "0" and "-2" all
        // fail. "last" is the only word accepted.
        if (!options.undo.isEmpty() && options.undo != QLatin1String("last") &&
            options.undo.toLongLong() <= 0) {
            return fail(QStringLiteral("--undo takes a run's number or last"));
        }
        if (!options.changesRun.isEmpty() && options.changesRun.toLongLong() <= 0) {
            return fail(QStringLiteral("--run takes a run's number"));
        }
        // The ending is compared without regard to case, so "Runs.XLSX" is accepted.
        if (!options.changes.isEmpty() &&
            !options.changes.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
            return fail(QStringLiteral("--changes writes a workbook: give FILE.xlsx"));
        }
        return options;
    }
    // From here on the arguments ask for the update run. It needs a price list and exactly one of
    // --data and --server.
    if (!options.data.isEmpty() && options.serverGiven) {
        return fail(QStringLiteral("give either --data or --server, not both"));
    }
    // No path and no server at all is reported apart from the single missing one. An empty
    // argument list therefore ends here, unless the caller handles it before the call.
    if (options.priceList.isEmpty() && options.data.isEmpty() && !options.serverGiven) {
        return fail(QStringLiteral("nothing to do"));
    }
    if (options.priceList.isEmpty()) return fail(QStringLiteral("--price-list is missing"));
    if (options.data.isEmpty() && !options.serverGiven) {
        return fail(QStringLiteral("--data or --server is missing"));
    }
    return options;
}

// Every path the command reads, with its option's role. Empty options are left out.
QList<GivenPath> Inputs(const Options& options) {
    QList<GivenPath> inputs;
    // The name as given and as the run takes it, without leading and trailing blanks.
    const auto add = [&inputs](const char* role, const QString& path) {
        if (path.isEmpty()) return;
        inputs.append({QLatin1String(role), path});
        // A path with leading or trailing blanks is listed twice, as given and trimmed: " list.db"
        // gives both " list.db" and "list.db", so an output is checked against either name.
        if (TrimBlanks(path) != path) inputs.append({QLatin1String(role), TrimBlanks(path)});
    };
    add("the price list (--price-list)", options.priceList);
    add("the product database (--data)", options.data);
    add("the backup (--restore)", options.restore);
    add("the Access file (--import-access)", options.importFrom);
    add("the supplier's file (--prepare)", options.prepareFrom);
    add("the profile (--profile)", options.profile);
    return inputs;
}

// Files velthorn itself creates or relies on beside the inputs, so that an output named like one
// of them is refused as well.
QList<GivenPath> Kept(const Options& options) {
    QList<GivenPath> kept;
    // A supplier's own file as the price list: what the run keeps beside it (the operator's
    // profile, the rows not taken that the summary points to, the list it runs on).
    const QString priceList = TrimBlanks(options.priceList);
    // The trimmed price list is used, as the run takes it. The three names are listed only when
    // PrepareBeside reports a supplier's file, and the prepared list's name depends on this
    // program's brand.
    if (!priceList.isEmpty() && prepare::PrepareBeside().IsSupplierFile(priceList)) {
        kept.append({QStringLiteral("the supplier's profile beside the price list"),
                     prepare::ProfileBeside(priceList)});
        kept.append({QStringLiteral("the rows not taken, listed beside the supplier's file"),
                     prepare::RejectsBeside(priceList)});
        kept.append({QStringLiteral("the price list prepared beside the supplier's file"),
                     prepare::ListBeside(priceList, BuildBrand())});
    }
    // Without --data there are no lock files or journal to keep, so only the supplier's entries
    // are returned.
    if (options.data.isEmpty()) return kept;
    // Both spellings of the product file are covered. When the given path has no blanks the two
    // are equal, and each entry appears twice.
    for (const QString& data : {options.data, TrimBlanks(options.data)}) {
        for (const QString& lock : sql::ProductFileLock::LockFilesOf(data))
            kept.append({QStringLiteral("the lock file of the product database"), lock});
        const QString journal = journal::JournalOfFile(data);
        // The journal file itself and its names with -wal, -shm and -journal appended, the
        // companion files SQLite may create beside a database.
        for (const char* companion : {"", "-wal", "-shm", "-journal"}) {
            kept.append({QStringLiteral("the journal of the product database"),
                         journal + QLatin1String(companion)});
        }
    }
    return kept;
}

// Returns the first problem found, or an empty string.
QString CheckTrimmedPaths(const Options& options) {
    const bool restore = !options.restore.isEmpty();
    // The journal's commands take the product database as the run does.
    const bool run = options.importFrom.isEmpty() && options.prepareFrom.isEmpty() &&
                     !options.window && !restore;
    if (!run && !restore) return QString();
    // The price list is checked only for the run. For the restore it is left empty and skipped.
    const std::pair<const char*, QString> paths[] = {
        {"--price-list", run ? options.priceList : QString()},
        {"--data", options.data},
        {"--restore", options.restore},
    };
    for (const auto& [option, given] : paths) {
        const QString trimmed = TrimBlanks(given);
        // Nothing to check when trimming changes nothing, or when the path as given does not
        // exist: then no other file could be opened in its place.
        if (trimmed == given || platform::KindOf(given) == platform::PathKind::Missing) continue;
        // Both spellings lead to one file, so opening the trimmed one opens the file the operator
        // meant. For example, "data.db " and "data.db" as two separate files gives the message.
        if (platform::SameFile(given, trimmed)) continue;
        return QStringLiteral(
                   "%1: \"%2\" is a file of its own, but the path is taken without its leading "
                   "and trailing blanks, as \"%3\"; nothing was opened: rename the file or give "
                   "its path without the blanks")
            .arg(QLatin1String(option), given, trimmed);
    }
    return QString();
}

// Unlike Inputs, each path is listed once, as given, with no trimmed spelling added.
QList<GivenPath> Outputs(const Options& options) {
    QList<GivenPath> outputs;
    const auto add = [&outputs](const char* role, const QString& path) {
        if (!path.isEmpty()) outputs.append({QLatin1String(role), path});
    };
    add("the trace (--trace)", options.trace);
    add("the report (--report)", options.report);
    // These two commands check an existing file at their output themselves.
    if (!options.importTo.isEmpty())
        outputs.append({QStringLiteral("the copy (--import-access)"), options.importTo, true});
    if (!options.out.isEmpty())
        outputs.append({QStringLiteral("the price list (--out)"), options.out, true});
    add("the rejected rows (--rejects)", options.rejects);
    add("the changes workbook (--changes)", options.changes);
    return outputs;
}

}  // namespace velthorn::app
