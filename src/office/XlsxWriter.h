#pragma once
// A small .xlsx workbook of one sheet (a report, a list to send back): text as inline strings,
// numbers as number cells, the heading row bold if asked. Rows are kept in memory until Save.
#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QXmlStreamWriter>

namespace velthorn::office {

struct XlsxCell {
    static XlsxCell Text(const QString& text) { return {text, false}; }
    // Plain decimal text ("1250.5", "-3"); raises on anything else when the row is added.
    static XlsxCell Number(const QString& decimal) { return {decimal, true}; }
    QString value;
    bool number = false;
};

class XlsxWriter {
  public:
    explicit XlsxWriter(const QString& sheetName = QStringLiteral("Sheet1"));

    void AddRow(const QList<XlsxCell>& cells, bool bold = false);
    // The whole workbook file.
    QByteArray Finish();
    // Writes the workbook to the path whole or not at all (see OutputFile); raises on failure.
    void Save(const QString& path);

  private:
    QString sheetName_;
    QByteArray sheetData_;
    QBuffer buffer_;
    QXmlStreamWriter rows_;
    qint64 rowCount_ = 0;
};

}  // namespace velthorn::office
