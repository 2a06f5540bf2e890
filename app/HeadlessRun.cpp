// The headless run: the update run of the window's button with the console for its screen.
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <cstdlib>
#include <memory>

#include "BuildBrand.h"
#include "app/Commands.h"
#include "app/Settings.h"
#include "base/Error.h"
#include "base/Platform.h"
#include "base/WorkingFiles.h"
#include "form/frmCorvatel.h"
#include "prepare/PrepareBeside.h"
#include "sql/Connection.h"
#include "sql/StatementTrace.h"
#include "ui/ConsoleView.h"
#include "ui/ReportOutput.h"

namespace velthorn::app {

namespace {

// A preview holds everything each connection does in one transaction, undone at the end.
class PreviewScope {
  public:
    explicit PreviewScope(bool on) : on_(on) {
        if (on_) sql::Connection::BeginPreview();
    }
    ~PreviewScope() {
        if (on_) sql::Connection::EndPreview();
    }
    PreviewScope(const PreviewScope&) = delete;
    PreviewScope& operator=(const PreviewScope&) = delete;

  private:
    bool on_;
};

}  // namespace

void TakePassword(Options& options) {
    if (!options.serverGiven || options.passwordGiven) return;
    const QString fromEnvironment =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("VELTHORN_PASSWORD"));
    if (!fromEnvironment.isNull()) {
        options.password = fromEnvironment;
        return;
    }
    options.password = platform::ReadHidden(
        QStringLiteral("Password for %1 on %2: ").arg(options.login, options.server));
}

int RunHeadless(int argc, char** argv, Options options) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velthorn"));
    TakePassword(options);
    PreviewScope preview(options.preview);
    if (!options.trace.isEmpty()) {
        try {
            sql::StatementTrace::SetFile(options.trace);
        } catch (const VelthornError& error) {
            Print(stderr, "velthorn: " + error.message() + "\n");
            return kExitUsage;
        }
    }
    ConsoleView view;
    auto form = std::make_unique<frmCorvatel>(view, BuildBrand());
    // A supplier's own file as --price-list is prepared beside it first, with the columns found.
    prepare::PrepareBeside supplierFiles;
    form->SetSupplierFiles(&supplierFiles);
    // Ended from outside: as when the window is closed, the rows completed stay and the row at
    // hand is undone; the trace keeps what was sent.
    platform::CatchInterruptions();
    int interruption = 0;
    view.SetInterruptHandler([&form, &interruption](int signal) {
        interruption = signal;
        Print(stderr, QStringLiteral("\nvelthorn: stopped by %1. The rows completed are kept and "
                                     "the row at hand was undone; run the same price list again "
                                     "to finish the update.\n")
                          .arg(QLatin1String(SignalName(signal))));
        form->Form_Unload();
    });
    view.SetEndProgram([&interruption] {
        try {
            sql::StatementTrace::Finish();
        } catch (const VelthornError& error) {
            Print(stderr, "velthorn: " + error.message() + "\n");
        }
        WorkingFiles::RemoveAll();
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(128 + interruption);
    });
    form->SetPreview(options.preview);
    form->SetRowByRow(options.rowByRow);
    form->Form_Load();
    ApplySettings(view, options);
    form->cmdUpDate_Click();
    const RunEnd end = form->lastRunEnd();
    const merge::ChangeReport report = form->report();
    // The connections go before the preview ends, so that all of it is undone together.
    form.reset();
    int status = kExitStopped;
    try {
        sql::StatementTrace::Finish();
    } catch (const VelthornError& error) {
        Print(stderr, "velthorn: " + error.message() + "\n");
        if (end == RunEnd::Finished) status = kExitFailed;
    }
    switch (end) {
        case RunEnd::Finished:
            PrintReport(stdout, report);
            Print(stdout, "\n" + view.lastDetail() + "\n");
            if (!options.report.isEmpty()) {
                try {
                    WriteReport(options.report, report);
                } catch (const VelthornError& error) {
                    Print(stderr, "velthorn: " + error.message() + "\n");
                    return kExitFailed;
                }
            }
            return status == kExitFailed ? kExitFailed : kExitFinished;
        case RunEnd::Failed:
            Print(stderr, view.lastDetail() + "\n");
            return kExitFailed;
        case RunEnd::InUse:
        case RunEnd::NotPrepared:
            Print(stderr, "velthorn: " + view.lastDetail() + "\n");
            return kExitStopped;
        default:
            return status;
    }
}

}  // namespace velthorn::app
