// velthorn --prepare: a supplier's file into a prepared price list, and what became of its rows.
#include <QCoreApplication>
#include <QDir>

#include "app/Commands.h"
#include "base/Error.h"
#include "base/Platform.h"
#include "form/Texts.h"
#include "prepare/Prepare.h"

namespace velthorn::app {

namespace {
// Ctrl+C, a terminate request or a closed terminal, noticed between rows.
struct Interrupted {
    // The signal's number, used below for the exit status and its name.
    int signal;
};
}  // namespace

int RunPrepare(int argc, char** argv, const Options& options) {
    QCoreApplication application(argc, argv);
    // Set up before Prepare begins, so that stop can see a signal from the first row on.
    platform::CatchInterruptions();
    prepare::PrepareOptions prepareOptions;
    prepareOptions.supplierFile = options.prepareFrom;
    prepareOptions.out = options.out;
    prepareOptions.profile = options.profile;
    prepareOptions.sheet = options.sheet;
    // Without --encoding, PrepareOptions keeps its own default.
    if (!options.encoding.isEmpty())
        prepareOptions.encoding = office::EncodingNamed(options.encoding);
    prepareOptions.rejects = options.rejects;
    // Heard within a moment wherever the work is: reading, sorting or writing the list.
    prepareOptions.stop = [] {
        // PendingInterruption returns zero when nothing is pending; otherwise the throw unwinds
        // out of Prepare to the catch below.
        if (const int signal = platform::PendingInterruption()) throw Interrupted{signal};
    };
    // Every progress report also checks for a stop; the count it carries is ignored.
    prepareOptions.progress = [&prepareOptions](qint64) { prepareOptions.stop(); };
    prepare::PrepareCounts counts;
    try {
        counts = prepare::Prepare(prepareOptions);
    } catch (const Interrupted& interrupted) {
        Print(stderr, QStringLiteral("velthorn: stopped by %1; no price list was written\n")
                          .arg(QLatin1String(SignalName(interrupted.signal))));
        // The exit status is 128 plus the signal number, e.g. 130 for SIGINT (2).
        return 128 + interrupted.signal;
    } catch (const VelthornError& error) {
        Print(stderr, "velthorn: " + error.message() + "\n");
        return kExitFailed;
    }
    // The summary is built whole and printed once, after Prepare has succeeded.
    QString summary = texts::PreparedInto(QDir::toNativeSeparators(options.out)) + u'\n';
    summary += texts::PrepareRowsRead(QString::number(counts.read)) + u'\n';
    summary +=
        texts::PrepareRowsWritten(QString::number(counts.written), QString::number(counts.chunks)) +
        u'\n';
    summary += texts::PrepareRowsRejected(QString::number(counts.rejected)) + u'\n';
    if (!options.rejects.isEmpty()) {
        summary += texts::PrepareRejectsListed(QDir::toNativeSeparators(options.rejects)) + u'\n';
    }
    // Unused headings go to standard error, before the summary reaches standard output.
    if (!counts.unusedHeadings.isEmpty()) {
        Print(stderr, QStringLiteral("velthorn: headings not used (they fill no list column; name "
                                     "one in a profile's [columns] to use it): %1\n")
                          .arg(counts.unusedHeadings.join(QStringLiteral(", "))));
    }
    Print(stdout, summary);
    // The hint appears only when rows were rejected and no rejects file was given; the exit status
    // stays finished either way.
    if (counts.rejected > 0 && options.rejects.isEmpty()) {
        Print(stderr, QStringLiteral("velthorn: %1 rows were not taken; --rejects FILE.csv lists "
                                     "them with the reason\n")
                          .arg(counts.rejected));
    }
    return kExitFinished;
}

}  // namespace velthorn::app
