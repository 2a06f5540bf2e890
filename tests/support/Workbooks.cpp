/*
 * Runs a Python interpreter on the fixture script workbooks.py, to write or read workbooks, or on
 * a script given as text. PythonWith picks the interpreter first by probing each candidate with an
 * import of the needed module. The other functions pass that interpreter to Run, which feeds input
 * on standard input and waits for the end. Run turns any failure into an exception that carries
 * the script's error output.
 */
#include "support/Workbooks.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <stdexcept>

namespace velthorn::test {

namespace {
const QString kScript = QStringLiteral(VELTHORN_FIXTURE_SCRIPTS_DIR "/workbooks.py");

// Closing the write channel marks the end of the input, so a script that reads standard input to
// its end does not wait forever. A run past two minutes, a crash or a nonzero exit all throw
// std::runtime_error.
QByteArray Run(const QString& python, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(python, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        throw std::runtime_error(("python failed: " + arguments.join(' ') + "\n" +
                                  QString::fromUtf8(process.readAllStandardError()))
                                     .toStdString());
    }
    return process.readAllStandardOutput();
}
}  // namespace

QString PythonWith(const QString& module, QString* why) {
    // Debian's python3 first: its packages (python3-openpyxl, python3-xlwt) belong to it, while
    // another python3 may come first on the path.
    QStringList candidates = {QStringLiteral("/usr/bin/python3")};
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // The python3 found on the path is tried second; it may be /usr/bin/python3 itself, which is
    // then probed twice.
    if (!onPath.isEmpty()) candidates << onPath;
    for (const QString& python : candidates) {
        if (!QFileInfo(python).isExecutable()) continue;
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import ") + module});
        if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0) {
            return python;
        }
    }
    *why = candidates.size() == 1 && !QFileInfo(candidates[0]).isExecutable()
               ? QStringLiteral("no python3 on this machine")
               : QStringLiteral("python3 has no module %1 (Debian: python3-%1)").arg(module);
    return QString();
}

void WriteWorkbook(const QString& python, const QString& kind, const QString& path,
                   const QJsonDocument& description) {
    Run(python, {kScript, kind, path}, description.toJson(QJsonDocument::Compact));
}

QJsonDocument ReadWithOpenpyxl(const QString& python, const QString& path) {
    // The script gets no input here; output that is not valid JSON gives a null document rather
    // than an exception.
    return QJsonDocument::fromJson(Run(python, {kScript, QStringLiteral("read"), path}, {}));
}

void RunPython(const QString& python, const QString& script, const QStringList& arguments) {
    Run(python, QStringList{QStringLiteral("-c"), script} + arguments, {});
}

}  // namespace velthorn::test
