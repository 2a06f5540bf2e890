// velthorn: the window by default; the headless update run and the other commands when given
// arguments.
#include <QApplication>
#include <cstdio>

#include "BuildBrand.h"
#include "app/CommandLine.h"
#include "app/Commands.h"
#include "app/Settings.h"
#include "base/OutputFile.h"
#include "base/Platform.h"
#include "base/WorkingFiles.h"
#include "form/frmCorvatel.h"
#include "prepare/PrepareBeside.h"
#include "sql/StatementTrace.h"
#include "ui/QtWindow.h"

#ifndef VELTHORN_VERSION
#define VELTHORN_VERSION "1.0.0"
#endif

using namespace velthorn;
using app::Print;

namespace {

QString NoDisplayMessage(const QString& why) {
    return QStringLiteral(
               "velthorn: there is no display to show the window on (%1).\n"
               "Run the update without a window:\n"
               "  velthorn --price-list FILE --data FILE\n"
               "(velthorn --help lists every option.)\n")
        .arg(why);
}

QtMessageHandler g_qtMessages = nullptr;

// Qt's platform plug-in ends the program (an abort) when it cannot reach a display; while the
// window's application is made, that end becomes the no-display message and exit status 1.
void OnWindowStartMessage(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
    if (type != QtFatalMsg) {
        if (g_qtMessages) g_qtMessages(type, context, message);
        return;
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString plugin = qEnvironmentVariable("QT_QPA_PLATFORM");
    QString why;
    if (!plugin.isEmpty()) {
        why = QStringLiteral("the platform plug-in \"%1\" cannot start%2")
                  .arg(plugin, display.isEmpty() ? QStringLiteral(", DISPLAY is not set")
                                                 : QStringLiteral(" on display %1").arg(display));
    } else if (!display.isEmpty()) {
        why = QStringLiteral("the display %1 cannot be reached").arg(display);
    } else {
        why = QStringLiteral("the window system cannot be reached");
    }
    Print(stderr, NoDisplayMessage(why));
    std::_Exit(app::kExitFailed);
}

int RunWindow(int argc, char** argv, const app::Options& options) {
    if (!platform::CanShowWindow()) {
        Print(stderr, NoDisplayMessage(QStringLiteral("DISPLAY is not set")));
        return app::kExitFailed;
    }
    platform::LeaveOwnConsole();
    g_qtMessages = qInstallMessageHandler(OnWindowStartMessage);
    QApplication application(argc, argv);
    qInstallMessageHandler(g_qtMessages);
    QApplication::setApplicationName(QStringLiteral("Velthorn"));
    QtWindow window;
    // Closing the window ends the program at once: the statements traced so far are kept.
    window.SetEndProgram([] {
        try {
            sql::StatementTrace::Finish();
        } catch (...) {
        }
        // A price list being prepared when the window closed leaves no working file behind.
        WorkingFiles::RemoveAll();
        std::_Exit(0);
    });
    frmCorvatel form(window, BuildBrand());
    // A supplier's own file in the price-list box is prepared beside it first.
    prepare::PrepareBeside supplierFiles;
    form.SetSupplierFiles(&supplierFiles);
    window.SetForm(&form);
    form.Form_Load();
    app::ApplySettings(window, options);
    window.show();
    return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
    platform::PrepareConsole();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.isEmpty()) return RunWindow(argc, argv, app::Options{});
    // The reader process of --import-access (not for operators: see RunImport).
    if (arguments.size() == 3 && arguments[0] == QLatin1String("--import-access-copy")) {
        return app::RunImportCopy(argc, argv, arguments[1], arguments[2]);
    }
    QString error;
    const std::optional<app::Options> options = app::ParseArguments(arguments, &error);
    if (!options) {
        Print(stderr, "velthorn: " + error + "\n\n" + app::UsageText());
        return app::kExitUsage;
    }
    if (options->help) {
        Print(stdout, app::UsageText());
        return app::kExitFinished;
    }
    if (options->version) {
        Print(stdout, QStringLiteral("velthorn %1 (%2)\n").arg(VELTHORN_VERSION, BuildBrand()));
        return app::kExitFinished;
    }
    // Before any database is opened: each path names the file that will be opened, and no
    // output may harm an input, a file velthorn keeps, or another output.
    QString wrong = app::CheckTrimmedPaths(*options);
    if (wrong.isEmpty()) {
        wrong = CheckOutputs(app::Inputs(*options), app::Outputs(*options), app::Kept(*options));
    }
    if (!wrong.isEmpty()) {
        Print(stderr, "velthorn: " + wrong + "\n");
        return app::kExitUsage;
    }
    if (options->window) return RunWindow(argc, argv, *options);
    if (!options->importFrom.isEmpty()) return app::RunImport(argc, argv, *options);
    if (!options->restore.isEmpty()) return app::RunRestore(argc, argv, *options);
    if (!options->prepareFrom.isEmpty()) return app::RunPrepare(argc, argv, *options);
    if (!options->undo.isEmpty()) return app::RunUndo(argc, argv, *options);
    if (options->history) return app::RunHistory(argc, argv, *options);
    if (!options->changes.isEmpty()) return app::RunChanges(argc, argv, *options);
    return app::RunHeadless(argc, argv, *options);
}
