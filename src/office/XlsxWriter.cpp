/*
 * XlsxWriter streams each AddRow into sheetData_ through rows_, between the <worksheet><sheetData>
 * opened by the constructor and the close done by Finish. Finish packs that sheet with a fixed set
 * of content types, relationships, a one-sheet workbook and two styles into a ZIP held in memory.
 * Save hands those bytes to OutputFile. Text cells are written inline (t="inlineStr") with an
 * explicit r on every row and cell, which XlsxReader reads back.
 */
#include "office/XlsxWriter.h"

#include <QRegularExpression>

#include "base/Error.h"
#include "base/OutputFile.h"
#include "office/SharedStrings.h"
#include "office/ZipWriter.h"

namespace velthorn::office {

namespace {

const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kPackageRelationships =
    "http://schemas.openxmlformats.org/package/2006/relationships";

QByteArray ContentTypes() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "</Types>");
}

// Ids are rId1, rId2, ... in list order. The worksheet must come first in the workbook's
// relations, since Workbook points its sheet at rId1.
QByteArray Relationships(const QList<std::pair<const char*, const char*>>& targets) {
    QByteArray xml;
    QXmlStreamWriter out(&xml);
    out.writeStartDocument();
    out.writeStartElement(QString::fromLatin1(kPackageRelationships), "Relationships");
    int id = 0;
    for (const auto& [type, target] : targets) {
        out.writeStartElement("Relationship");
        out.writeAttribute("Id", QStringLiteral("rId%1").arg(++id));
        out.writeAttribute("Type", QString::fromLatin1(type));
        out.writeAttribute("Target", QString::fromLatin1(target));
        out.writeEndElement();
    }
    out.writeEndDocument();
    return xml;
}

QByteArray Workbook(const QString& sheetName) {
    QByteArray xml;
    QXmlStreamWriter out(&xml);
    out.writeStartDocument();
    out.writeNamespace(QString::fromLatin1(kRelationships), "r");
    out.writeDefaultNamespace(QString::fromLatin1(kMain));
    out.writeStartElement(QString::fromLatin1(kMain), "workbook");
    out.writeStartElement(QString::fromLatin1(kMain), "sheets");
    out.writeStartElement(QString::fromLatin1(kMain), "sheet");
    out.writeAttribute("name", sheetName);
    out.writeAttribute("sheetId", "1");
    out.writeAttribute(QString::fromLatin1(kRelationships), "id", "rId1");
    // writeEndDocument closes sheet, sheets and workbook, which are still open.
    out.writeEndDocument();
    return xml;
}

// Two cell styles: 0 plain, 1 bold; Tahoma shows Thai on every Windows machine.
QByteArray Styles() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Tahoma\"/></font>"
        "<font><b/><sz val=\"11\"/><name val=\"Tahoma\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border>"
        "</borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
        "xfId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
        "applyFont=\"1\"/></cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
        "</cellStyles></styleSheet>");
}

QString ColumnName(qsizetype column) {
    QString name;
    for (qsizetype n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(static_cast<char16_t>(u'A' + (n - 1) % 26)));
    return name;
}

}  // namespace

XlsxWriter::XlsxWriter(const QString& sheetName) : sheetName_(sheetName), buffer_(&sheetData_) {
    buffer_.open(QIODevice::WriteOnly);
    rows_.setDevice(&buffer_);
    rows_.writeStartDocument();
    rows_.writeDefaultNamespace(QString::fromLatin1(kMain));
    rows_.writeStartElement(QString::fromLatin1(kMain), "worksheet");
    rows_.writeStartElement(QString::fromLatin1(kMain), "sheetData");
}

void XlsxWriter::AddRow(const QList<XlsxCell>& cells, bool bold) {
    // Accepts "-12.50" and "7", and rejects "1e5", "+3", ".5" and "1.".
    static const QRegularExpression kDecimal(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    // Rows are numbered 1, 2, ... in call order, and every call writes a <row>, even one with no
    // values.
    const QString row = QString::number(++rowCount_);
    rows_.writeStartElement("row");
    rows_.writeAttribute("r", row);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const XlsxCell& cell = cells[i];
        // Skipped cells still use up their position, so the column letters keep following the list
        // index.
        if (cell.value.isEmpty()) continue;
        rows_.writeStartElement("c");
        rows_.writeAttribute("r", ColumnName(i) + row);
        if (bold) rows_.writeAttribute("s", "1");
        if (cell.number) {
            // Raises before any of the cell is written, but the row's open <row> and <c> elements
            // are left in the stream.
            if (!kDecimal.match(cell.value).hasMatch()) {
                throw VelthornError(
                    QStringLiteral("'%1' is no plain decimal number for a number cell")
                        .arg(cell.value));
            }
            rows_.writeTextElement("v", cell.value);
        } else {
            rows_.writeAttribute("t", "inlineStr");
            rows_.writeStartElement("is");
            rows_.writeStartElement("t");
            const QString text = EncodeEscapes(cell.value);
            // Without xml:space="preserve", leading or trailing spaces and line breaks may be
            // dropped by whatever reads the sheet.
            if (text.startsWith(u' ') || text.endsWith(u' ') || text.contains(u'\n')) {
                rows_.writeAttribute("xml:space", "preserve");
            }
            rows_.writeCharacters(text);
            rows_.writeEndElement();
            rows_.writeEndElement();
        }
        rows_.writeEndElement();
    }
    rows_.writeEndElement();
}

QByteArray XlsxWriter::Finish() {
    // Closes sheetData and worksheet, so sheetData_ holds the whole sheet part. AddRow belongs
    // before this call.
    rows_.writeEndDocument();
    QByteArray file;
    QBuffer out(&file);
    out.open(QIODevice::WriteOnly);
    ZipWriter zip(out);
    zip.Add(QStringLiteral("[Content_Types].xml"), ContentTypes());
    zip.Add(QStringLiteral("_rels/.rels"),
            Relationships({{"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                            "officeDocument",
                            "xl/workbook.xml"}}));
    zip.Add(QStringLiteral("xl/workbook.xml"), Workbook(sheetName_));
    zip.Add(QStringLiteral("xl/_rels/workbook.xml.rels"),
            Relationships({{"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                            "worksheet",
                            "worksheets/sheet1.xml"},
                           {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                            "styles",
                            "styles.xml"}}));
    zip.Add(QStringLiteral("xl/styles.xml"), Styles());
    zip.Add(QStringLiteral("xl/worksheets/sheet1.xml"), sheetData_);
    zip.Finish();
    return file;
}

void XlsxWriter::Save(const QString& path) {
    // The whole file is built in memory before the output file is opened, so a failure while
    // packing leaves nothing written.
    const QByteArray content = Finish();
    OutputFile file(path);
    file.Open();
    file.device().write(content);
    // Commit comes after the write, so OutputFile sees the complete content before it commits.
    file.Commit();
}

}  // namespace velthorn::office
