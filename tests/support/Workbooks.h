#pragma once
// Suppliers' workbooks made by the libraries they come from (openpyxl for .xlsx, xlwt for .xls),
// through tests/fixtures-scripts/workbooks.py: the suites describe each fixture in JSON.
#include <QByteArray>
#include <QJsonDocument>
#include <QString>

namespace velthorn::test {

// A python3 that imports the module, or empty with the reason in *why (a test then skips).
QString PythonWith(const QString& module, QString* why);

// Writes a workbook ("xlsx" or "xls") from its description; raises when the script fails.
void WriteWorkbook(const QString& python, const QString& kind, const QString& path,
                   const QJsonDocument& description);

// What openpyxl reads from an .xlsx file (see workbooks.py "read").
QJsonDocument ReadWithOpenpyxl(const QString& python, const QString& path);

// Runs a Python script given as text; raises when it fails.
void RunPython(const QString& python, const QString& script, const QStringList& arguments = {});

}  // namespace velthorn::test
