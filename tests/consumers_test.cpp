// What real spreadsheet programs make of what the tool writes, and what the tool makes of what
// they write: LibreOffice Calc (headless) and Gnumeric, programs no one here wrote.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>
#include <functional>
#include <vector>

#include "form/Texts.h"
#include "office/ReadLimits.h"
#include "office/ZipReader.h"
#include "support/TestSupport.h"
#include "support/Workbooks.h"

using namespace velthorn;
using namespace velthorn::test;

namespace {

const QStringList kReportHeadings = {QStringLiteral("ลำดับ"),    QStringLiteral("สินค้าใหม่"),
                                     QStringLiteral("รหัสสินค้า"), QStringLiteral("รายการ"),
                                     QStringLiteral("รุ่น"),      QStringLiteral("ราคาเก่า"),
                                     QStringLiteral("ราคาใหม่")};

// LibreOffice's CSV filter: comma, double quote, the character set (LibreOffice's own number for
// it, not the code page's), from line 1, language en-US (a decimal point whatever the machine's
// locale), every text cell quoted (so that an unquoted field is a number or an empty cell),
// values as stored rather than as their number format shows them ("2825.5", not "2,825.50").
QString CsvOut(int charset) {
    return QStringLiteral(
               "csv:Text - txt - csv (StarCalc):44,34,%1,1,,1033,true,true,false,"
               "false,false")
        .arg(charset);
}
// LibreOffice's numbers for character sets (rtl_TextEncoding): Windows-874, the Thai Windows
// code page, is 32 (874 is no number it knows: it writes each character's low byte).
constexpr int kUtf8 = 76;
constexpr int kWindows874 = 32;
constexpr int kUtf16 = 65535;

// One CSV field as a program wrote it, and whether it was quoted.
struct Field {
    QString text;
    bool quoted = false;
    bool operator==(const Field&) const = default;
};
using Record = std::vector<Field>;

void PrintTo(const Field& field, std::ostream* os) {
    *os << (field.quoted ? "\"" : "") << field.text.toStdString() << (field.quoted ? "\"" : "");
}

// Splits CSV the way RFC 4180 reads it (line breaks inside quotes belong to the field). Written
// here rather than taken from the tool, which is what is being checked.
std::vector<Record> SplitCsv(const QString& content) {
    std::vector<Record> records;
    Record record;
    Field field;
    bool inQuotes = false;
    bool any = false;  // the record has begun
    for (qsizetype i = 0; i < content.size(); ++i) {
        const QChar c = content.at(i);
        if (inQuotes) {
            if (c == u'"' && i + 1 < content.size() && content.at(i + 1) == u'"') {
                field.text += u'"';
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                field.text += c;
            }
            continue;
        }
        if (c == u'"') {
            inQuotes = true;
            field.quoted = true;
            any = true;
        } else if (c == u',') {
            record.push_back(field);
            field = {};
            any = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < content.size() && content.at(i + 1) == u'\n') ++i;
            if (any || !field.text.isEmpty()) {
                record.push_back(field);
                records.push_back(record);
            }
            record.clear();
            field = {};
            any = false;
        } else {
            field.text += c;
            any = true;
        }
    }
    if (any || !field.text.isEmpty()) {
        record.push_back(field);
        records.push_back(record);
    }
    return records;
}

// Columns a terminal gives a character: Thai vowel and tone marks sit on the letter before.
int CellsOf(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ? 0 : 1;
}
int CellsOf(const QString& text) {
    int cells = 0;
    for (QChar c : text)
        cells += CellsOf(c);
    return cells;
}

// The report the run printed after its end message, each line cut into its seven cells at the
// columns where the heading line's headings start. Cells are padded to their column's width,
// and a cell may hold double blanks itself, so splitting at blanks would not do.
std::vector<QStringList> PrintedReport(const QString& out) {
    const QStringList lines = out.section(QStringLiteral("\n\n"), 0, 0).split(u'\n');
    EXPECT_GE(lines.size(), 2) << out.toStdString();
    if (lines.size() < 2) return {};
    EXPECT_EQ(lines[0], texts::kFinished);
    std::vector<int> starts;
    qsizetype from = 0;
    for (const QString& heading : kReportHeadings) {
        const qsizetype at = lines[1].indexOf(heading, from);
        EXPECT_GE(at, 0) << heading.toStdString() << " in " << lines[1].toStdString();
        if (at < 0) return {};
        starts.push_back(CellsOf(lines[1].left(at)));
        from = at + heading.size();
    }
    std::vector<QStringList> report;
    for (qsizetype l = 1; l < lines.size(); ++l) {
        QStringList cells(7);
        int column = 0;
        int position = 0;
        for (QChar c : lines[l]) {
            if (CellsOf(c) > 0) {
                while (column + 1 < 7 && position >= starts[static_cast<size_t>(column + 1)])
                    ++column;
            }
            cells[column] += c;
            position += CellsOf(c);
        }
        for (QString& cell : cells)
            cell = cell.trimmed();
        report.push_back(cells);
    }
    return report;
}

QString Installed(const char* name, QString* why) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty()) {
        *why = QStringLiteral("no %1 on this machine (Debian: %2)")
                   .arg(name, QString::fromLatin1(qstrcmp(name, "ssconvert") == 0
                                                      ? "gnumeric"
                                                      : "libreoffice-calc-nogui"));
    }
    return path;
}

// The lines of a rejects file, which is UTF-8 with a byte-order mark, each line ended by LF.
QStringList RejectLines(const QString& path) {
    const QByteArray content = ContentOf(path);
    EXPECT_TRUE(content.startsWith("\xEF\xBB\xBF")) << path.toStdString();
    EXPECT_TRUE(content.endsWith('\n')) << path.toStdString();
    QStringList lines = QString::fromUtf8(content.mid(3)).split(u'\n');
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

class Consumers : public ::testing::Test {
  protected:
    // LibreOffice converts the files into `folder` with one filter in one start; the profile is
    // this test's own, so that no other soffice running on the machine is asked instead.
    void Soffice(const QString& soffice, const QStringList& files, const QString& filter,
                 const QString& folder, const QString& inputFilter = {}) {
        QStringList arguments = {
            "-env:UserInstallation=" + QUrl::fromLocalFile(workspace.Path("lo-profile")).toString(),
            "--headless", "--norestore"};
        if (!inputFilter.isEmpty()) arguments << "--infilter=" + inputFilter;
        arguments << "--convert-to" << filter << "--outdir" << workspace.Path(folder);
        const Outcome converted = RunProgram(soffice, arguments + files);
        ASSERT_EQ(converted.exitCode, 0) << converted.err.toStdString();
        for (const QString& file : files) {
            const QString written = workspace.Path(folder) + "/" +
                                    QFileInfo(file).completeBaseName() + "." +
                                    filter.section(u':', 0, 0);
            ASSERT_TRUE(QFileInfo(written).isFile())
                << written.toStdString() << "\n"
                << converted.out.toStdString() << converted.err.toStdString();
        }
    }

    // The demo of velthorn-demo, with a few more lines for the change report: the demo makes
    // one per 997 list rows, by a number written another way at another price. Its twins here
    // carry cells a spreadsheet could take for a formula, quotes, a comma, double blanks and
    // four decimals, XML's own characters and text that looks like an escape of the format.
    void DemoWithAReport() {
        const Outcome demo = RunProgram(test::Program("velthorn-demo"),
                                        {workspace.Path(""), "--parts", "300", "--rows", "300"});
        ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
        Exec(workspace.priceList(),
             QStringLiteral("UPDATE PriceList_1 SET TName = '=ผ้าเบรค \"หน้า\", ซ้าย', "
                            "Price = 12.3456 WHERE PartNO = '10000-010'"));
        Exec(workspace.priceList(),
             QStringLiteral("UPDATE PriceList_1 SET TName = '-ยาง  ขอบ', Model = '+ROCKY' "
                            "WHERE PartNO = '10000-020'"));
        Exec(workspace.priceList(),
             "UPDATE PriceList_1 SET Model = '@SIRION' WHERE PartNO = '10000-030'");
        Exec(workspace.priceList(),
             QStringLiteral("UPDATE PriceList_1 SET TName = 'ท่อ_x0041_ยาง & ข้อต่อ <ใหญ่>' "
                            "WHERE PartNO = '10000-040'"));
        Exec(workspace.priceList(),
             "INSERT INTO PriceList_1 SELECT Kind, replace(PartNO, '-', ' '), "
             "replace(PartNew, '-', ' '), FPartNew, lKind, lAtNO, AKind, AltNO, EName, TName, "
             "Model, Import, Price + 1000, Sale + 1000 FROM PriceList_1 "
             "WHERE PartNO IN ('10000-010', '10000-020', '10000-030', '10000-040')");
    }

    // A preview run writing its report to `report`; returns what it printed.
    QString Preview(const QString& report) {
        const Outcome run = RunVelthorn({"--preview", "--price-list", workspace.priceList(),
                                         "--data", workspace.product(), "--report", report});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return run.out;
    }

    QString Text(const QString& name) { return QString::fromUtf8(ContentOf(workspace.Path(name))); }

    Workspace workspace;
};

// -------------------------------------------------------------------------------------------
// The report, opened in Calc (as the workbook and as the CSV) and in Gnumeric, holds what the
// run printed: the Thai headings, every cell, the line numbers and amounts as numbers.

TEST_F(Consumers, TheReportOpensInCalcAndGnumericWithThePrintedValues) {
    QString why;
    const QString soffice = Installed("soffice", &why);
    if (soffice.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QString ssconvert = Installed("ssconvert", &why);
    if (ssconvert.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(DemoWithAReport());

    const QString printed = Preview(workspace.Path("r.xlsx"));
    EXPECT_EQ(Preview(workspace.Path("r.csv")), printed);
    const std::vector<QStringList> report = PrintedReport(printed);
    ASSERT_GE(report.size(), 1u + 5u) << printed.toStdString();
    EXPECT_EQ(report[0], kReportHeadings);
    // The twins are among the lines, as the run printed them.
    const auto line = [&](const QString& partNO) {
        for (const QStringList& cells : report)
            if (cells[2] == partNO) return cells;
        return QStringList();
    };
    EXPECT_EQ(line("10000-010").value(3), QStringLiteral("=ผ้าเบรค \"หน้า\", ซ้าย"));
    EXPECT_EQ(line("10000-010").value(6), "12.3456");
    EXPECT_EQ(line("10000 020").value(3), QStringLiteral("-ยาง  ขอบ"));
    EXPECT_EQ(line("10000-040").value(3), QStringLiteral("ท่อ_x0041_ยาง & ข้อต่อ <ใหญ่>"));

    // The CSV report is the same file under another name: the outputs of one start must differ.
    ASSERT_TRUE(QFile::copy(workspace.Path("r.csv"), workspace.Path("r-text.csv")));
    ASSERT_NO_FATAL_FAILURE(Soffice(soffice, {workspace.Path("r.xlsx")}, CsvOut(kUtf8), "calc"));
    ASSERT_NO_FATAL_FAILURE(
        Soffice(soffice, {workspace.Path("r-text.csv")}, CsvOut(kUtf8), "calc",
                QStringLiteral("Text - txt - csv (StarCalc):44,34,76,1,,1033")));
    const Outcome gnumeric =
        RunProgram(ssconvert, {workspace.Path("r.xlsx"), workspace.Path("gnumeric.csv")});
    ASSERT_EQ(gnumeric.exitCode, 0) << gnumeric.err.toStdString();

    struct Reader {
        const char* name;
        QString file;
        bool typed;       // text cells quoted, numbers not
        bool apostrophe;  // the CSV report guards cells that start like a formula
    };
    const Reader readers[] = {
        {"Calc, the workbook", "calc/r.csv", true, false},
        {"Calc, the CSV", "calc/r-text.csv", true, true},
        {"Gnumeric, the workbook", "gnumeric.csv", false, false},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        const std::vector<Record> records = SplitCsv(Text(reader.file));
        ASSERT_EQ(records.size(), report.size()) << Text(reader.file).toStdString();
        for (size_t l = 0; l < records.size(); ++l) {
            SCOPED_TRACE(l);
            ASSERT_EQ(records[l].size(), 7u);
            for (int c = 0; c < 7; ++c) {
                const QString shown = report[l][c];
                Field expected{shown, false};
                if (l > 0 && reader.apostrophe && !shown.isEmpty() &&
                    QStringLiteral("=+-@").contains(shown.front())) {
                    expected.text = "'" + shown;
                }
                const bool number = l > 0 && (c == 0 || c >= 5);
                expected.quoted = !number && !shown.isEmpty();
                if (reader.typed) {
                    EXPECT_EQ(records[l][c], expected) << "column " << c;
                } else {
                    // Gnumeric 1.12 reads no _xHHHH_ escapes, so it shows the one that keeps
                    // "_x0041_" literal for Excel and Calc as it is.
                    const QString text = records[l][c].text;
                    EXPECT_TRUE(text == expected.text ||
                                text == QString(expected.text).replace("_x0041_", "_x005F_x0041_"))
                        << "column " << c << ": " << text.toStdString() << ", printed "
                        << expected.text.toStdString();
                }
            }
        }
    }
}

// -------------------------------------------------------------------------------------------
// Every part of the report workbook, read as the package rules read it: namespaces, content
// types, relationships, the sheet with its frozen heading row and its filter.

namespace ns {
const QString kContentTypes =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
const QString kRelationships =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kMain = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kOfficeRelationships =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kOfficeDocument = kOfficeRelationships + "/officeDocument";
const QString kWorksheet = kOfficeRelationships + "/worksheet";
}  // namespace ns

// Calls `visit` for every start element of an XML part, and fails the test on XML that is not
// well-formed. Returns the root element's namespace and name.
std::pair<QString, QString> EachElement(const QByteArray& xml, const QString& part,
                                        const std::function<void(QXmlStreamReader&)>& visit) {
    QXmlStreamReader reader(xml);
    std::pair<QString, QString> root;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        if (root.second.isEmpty())
            root = {reader.namespaceUri().toString(), reader.name().toString()};
        visit(reader);
    }
    EXPECT_FALSE(reader.hasError())
        << part.toStdString() << ": " << reader.errorString().toStdString();
    return root;
}

// A relationship's target as a part name: relative to the folder of the part whose
// relationships these are, or from the package's root with a leading '/'.
QString TargetName(const QString& sourceFolder, const QString& target) {
    QString path = target.startsWith(u'/') ? target.mid(1) : sourceFolder + target;
    QStringList resolved;
    for (const QString& segment : path.split(u'/')) {
        if (segment == "..") {
            if (!resolved.isEmpty()) resolved.removeLast();
        } else if (segment != "." && !segment.isEmpty()) {
            resolved << segment;
        }
    }
    return resolved.join(u'/');
}

TEST_F(Consumers, TheReportWorkbooksPackageHoldsWhatItNamesInItsNamespaces) {
    ASSERT_NO_FATAL_FAILURE(DemoWithAReport());
    const QString printed = Preview(workspace.Path("r.xlsx"));
    const size_t reportLines = PrintedReport(printed).size() - 1;
    ASSERT_GE(reportLines, 5u) << printed.toStdString();

    office::ZipReader zip(workspace.Path("r.xlsx"));
    const auto read = [&](const QString& part) {
        return zip.ReadAll(part, office::limits::kSmallPartBytes, QStringLiteral("a part"));
    };
    // Names in the package are compared as its rules compare them: ASCII letters in either case.
    QMap<QString, QString> parts;  // folded name -> name
    for (const office::ZipEntry& entry : zip.entries()) {
        EXPECT_FALSE(entry.name.endsWith(u'/')) << "a folder entry: " << entry.name.toStdString();
        EXPECT_FALSE(parts.contains(entry.name.toLower())) << entry.name.toStdString();
        parts.insert(entry.name.toLower(), entry.name);
    }
    const auto exists = [&](const QString& part) { return parts.contains(part.toLower()); };

    // Content types: a Default for an extension or an Override for the part, for every part
    // but the content types themselves; no Override for a part that is not there.
    ASSERT_TRUE(exists("[Content_Types].xml"));
    QMap<QString, QString> defaults, overrides;
    const auto typesRoot =
        EachElement(read("[Content_Types].xml"), "[Content_Types].xml", [&](QXmlStreamReader& xml) {
            if (xml.namespaceUri() != ns::kContentTypes) {
                ADD_FAILURE() << "content types: " << xml.qualifiedName().toString().toStdString()
                              << " in " << xml.namespaceUri().toString().toStdString();
            }
            const auto attribute = [&](const char* name) {
                return xml.attributes().value(QString::fromLatin1(name)).toString();
            };
            if (xml.name() == u"Default")
                defaults[attribute("Extension").toLower()] = attribute("ContentType");
            if (xml.name() == u"Override")
                overrides[attribute("PartName").toLower()] = attribute("ContentType");
        });
    EXPECT_EQ(typesRoot, std::make_pair(ns::kContentTypes, QStringLiteral("Types")));
    const auto contentType = [&](const QString& part) {
        const QString overridden = overrides.value("/" + part.toLower());
        if (!overridden.isEmpty()) return overridden;
        return defaults.value(QFileInfo(part).suffix().toLower());
    };
    for (const QString& part : parts) {
        if (part.compare("[Content_Types].xml", Qt::CaseInsensitive) == 0) continue;
        EXPECT_FALSE(contentType(part).isEmpty()) << "no content type for " << part.toStdString();
    }
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        EXPECT_TRUE(exists(it.key().mid(1)))
            << "an override for no part: " << it.key().toStdString();

    // Every relationships part: its elements in the relationships namespace, every internal
    // target a part of the package. Kept by source part, to follow them below.
    // The source part's name -> Id -> (Type, the target's name).
    QMap<QString, QMap<QString, std::pair<QString, QString>>> relationships;
    for (const QString& part : parts) {
        if (!part.endsWith(".rels", Qt::CaseInsensitive)) continue;
        SCOPED_TRACE(part.toStdString());
        const QString folder = part.section(u'/', 0, -3, QString::SectionIncludeTrailingSep);
        EXPECT_EQ(part.section(u'/', -2, -2), "_rels");
        const QString source = folder + QFileInfo(part).completeBaseName();
        const auto root = EachElement(read(part), part, [&](QXmlStreamReader& xml) {
            EXPECT_EQ(xml.namespaceUri().toString(), ns::kRelationships)
                << xml.name().toString().toStdString();
            if (xml.name() != u"Relationship") return;
            const QXmlStreamAttributes attributes = xml.attributes();
            const QString target = attributes.value("Target").toString();
            if (attributes.value("TargetMode") == u"External") return;
            const QString targetName = TargetName(folder, target);
            EXPECT_TRUE(exists(targetName))
                << "a relationship to " << target.toStdString() << " (" << targetName.toStdString()
                << "), which is not in the package";
            relationships[source][attributes.value("Id").toString()] = {
                attributes.value("Type").toString(), targetName};
        });
        EXPECT_EQ(root, std::make_pair(ns::kRelationships, QStringLiteral("Relationships")));
    }
    ASSERT_TRUE(exists("_rels/.rels"));
    ASSERT_TRUE(relationships.contains("")) << "the package's relationships";

    // The package's officeDocument relationship names the workbook.
    QString workbook;
    for (const auto& [type, target] : relationships[""]) {
        if (type == ns::kOfficeDocument) {
            EXPECT_TRUE(workbook.isEmpty()) << "two officeDocument relationships";
            workbook = target;
        }
    }
    ASSERT_FALSE(workbook.isEmpty()) << "no officeDocument relationship";
    EXPECT_EQ(contentType(workbook),
              "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    const QString workbookRels = workbook.section(u'/', 0, -2, QString::SectionIncludeTrailingSep) +
                                 "_rels/" + QFileInfo(workbook).fileName() + ".rels";
    ASSERT_TRUE(exists(workbookRels)) << workbookRels.toStdString();

    // Its sheets, by their r:id, are worksheet parts.
    QStringList sheets, names;
    const auto workbookRoot = EachElement(read(workbook), workbook, [&](QXmlStreamReader& xml) {
        if (xml.name() != u"sheet") return;
        EXPECT_EQ(xml.namespaceUri().toString(), ns::kMain);
        names << xml.attributes().value("name").toString();
        const QString id = xml.attributes().value(ns::kOfficeRelationships, "id").toString();
        ASSERT_FALSE(id.isEmpty()) << "a sheet without r:id in the relationships namespace";
        ASSERT_TRUE(relationships[workbook].contains(id)) << id.toStdString();
        const auto& [type, target] = relationships[workbook][id];
        EXPECT_EQ(type, ns::kWorksheet);
        sheets << target;
    });
    EXPECT_EQ(workbookRoot, std::make_pair(ns::kMain, QStringLiteral("workbook")));
    ASSERT_EQ(sheets.size(), 1) << "the report is one sheet";
    EXPECT_EQ(names, QStringList{texts::kReportSheet});
    EXPECT_EQ(contentType(sheets[0]),
              "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");

    // The sheet: the heading row frozen, the filter over the headings and every line.
    int panes = 0;
    QString filter;
    const auto sheetRoot = EachElement(read(sheets[0]), sheets[0], [&](QXmlStreamReader& xml) {
        if (xml.name() == u"pane") {
            ++panes;
            EXPECT_EQ(xml.namespaceUri().toString(), ns::kMain);
            EXPECT_EQ(xml.attributes().value("ySplit").toString(), "1");
            EXPECT_EQ(xml.attributes().value("state").toString(), "frozen");
            EXPECT_EQ(xml.attributes().value("topLeftCell").toString(), "A2");
            EXPECT_FALSE(xml.attributes().hasAttribute("xSplit"));
        }
        if (xml.name() == u"autoFilter") {
            EXPECT_EQ(xml.namespaceUri().toString(), ns::kMain);
            filter = xml.attributes().value("ref").toString();
        }
    });
    EXPECT_EQ(sheetRoot, std::make_pair(ns::kMain, QStringLiteral("worksheet")));
    EXPECT_EQ(panes, 1);
    EXPECT_EQ(filter, QStringLiteral("A1:G%1").arg(reportLines + 1));

    // Every other XML part is well-formed too.
    for (const QString& part : parts) {
        if (part.endsWith(".xml", Qt::CaseInsensitive))
            EachElement(read(part), part, [](QXmlStreamReader&) {});
    }
}

// -------------------------------------------------------------------------------------------
// A supplier's workbook saved by LibreOffice as .xlsx, .xls and CSV in three character sets gives
// the same list; what differs is what CSV cannot say. In a workbook an error value is a cell of
// its own kind, and its row is refused naming the cell, whichever column it is in. In CSV it is
// only the text the error showed: "#N/A" where a price belongs is no number, and "#DIV/0!" in a
// column the list does not use changes nothing, so that row is taken.

TEST_F(Consumers, ASuppliersFileSavedByCalcInEveryFormatGivesTheSameList) {
    QString why;
    const QString soffice = Installed("soffice", &why);
    if (soffice.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QString python = PythonWith("openpyxl", &why);
    if (python.isEmpty()) GTEST_SKIP() << why.toStdString();

    // openpyxl stores formulas without results: Calc calculates them on loading and saves the
    // results in every format. Dates are shown as yyyy-mm-dd, so CSV holds the same text the
    // tool gives a date cell.
    const QString source = workspace.Path("list.xlsx");
    WriteWorkbook(python, "xlsx-cells", source, QJsonDocument::fromJson(R"json({"sheets": [{
        "name": "Sheet1", "rows": [
        ["PartNO", "TName", "EName", "Model", "Price", "Sale", "Updated"],
        ["00123", "ผ้าเบรคหน้า", "FRONT PAD", {"date": "2024-03-15"}, 12.3456, 10,
         {"date": "2024-03-15"}],
        [90915, "หัวเทียน\nเข็ม", "PLUG", "MIRA", "1,234.50",
         {"number": 1234.5, "format": "#,##0.00"}, null],
        ["=\"K-\"&\"77\"", "กรองอากาศ", "AIR FILTER", "HIJET", "=10*2.5", "=0.1+0.2", null],
        ["A-5", "ลูกหมาก", "", "", "=NA()", 1, null],
        ["B-6", "ยางแท่นเครื่อง", "", "", 30, 1, "=1/0"],
        ["C-7", "สายพาน", "", "", {"date": "2024-03-15"}, 1, null],
        ["D-8", "ไส้กรอง", "", "", 40, "=1/3", null],
        ["E-9", "ปะเก็น", "", "", true, 5, null],
        [12345678901234, "แบตเตอรี่", "BATTERY", "", 99.5, {"number": 0.5, "format": "0.00"},
         null],
        ["F-10", "ท่อยาง", "", "", 15, "=\"\"", null],
        ["G-11", "ข้อต่อ", "", "", "=1<2", 5, null]]}]})json"));

    struct Format {
        const char* name;
        QString filter;
        QString file;
        bool errorCells;  // a workbook: error values are cells of their own
    };
    const Format formats[] = {
        {"xlsx", "xlsx", "xlsx/list.xlsx", true},
        {"xls", "xls:MS Excel 97", "xls/list.xls", true},
        {"CSV, UTF-8", QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,%1").arg(kUtf8),
         "utf8/list.csv", false},
        {"CSV, Windows-874",
         QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,%1").arg(kWindows874),
         "cp874/list.csv", false},
        {"CSV, UTF-16", QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,%1").arg(kUtf16),
         "utf16/list.csv", false},
    };
    for (const Format& format : formats) {
        SCOPED_TRACE(format.name);
        ASSERT_NO_FATAL_FAILURE(
            Soffice(soffice, {source}, format.filter, format.file.section(u'/', 0, 0)));
    }

    // The CSV files really are in their character sets: the UTF-8 text, encoded by hand.
    const QByteArray utf8 = ContentOf(workspace.Path("utf8/list.csv"));
    const QString text = QString::fromUtf8(utf8);
    ASSERT_TRUE(text.contains(QStringLiteral("หัวเทียน\nเข็ม"))) << text.toStdString();
    ASSERT_FALSE(utf8.startsWith("\xEF\xBB\xBF"));
    QByteArray cp874, utf16 = "\xFF\xFE";
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // TIS-620 orders the Thai block as Unicode does, from 0xA1 for U+0E01.
        ASSERT_TRUE(u < 0x80 || (u >= 0x0E01 && u <= 0x0E5B)) << "U+" << std::hex << int(u);
        cp874 += static_cast<char>(u < 0x80 ? u : u - 0x0E00 + 0xA0);
        utf16 += static_cast<char>(u & 0xFF);
        utf16 += static_cast<char>(u >> 8);
    }
    EXPECT_EQ(ContentOf(workspace.Path("cp874/list.csv")).toHex(' '), cp874.toHex(' '));
    EXPECT_EQ(ContentOf(workspace.Path("utf16/list.csv")).toHex(' '), utf16.toHex(' '))
        << "with its byte-order mark";

    // Ordered by PartNO as SQLite orders text. The date in Model is its date, the amount typed
    // as text with a thousands comma and the one formatted with it are the same number, 0.1+0.2
    // is 0.3, the formulas' results are taken (an empty text is no Sale: 0), the line break in
    // a cell stays. TRUE, typed or calculated, is no price.
    const QStringList workbookRows = {
        QStringLiteral("00123|00123|ผ้าเบรคหน้า|FRONT PAD|2024-03-15|12.3456|10"),
        QStringLiteral("12345678901234|12345678901234|แบตเตอรี่|BATTERY||99.5|0.5"),
        QStringLiteral("90915|90915|หัวเทียน\nเข็ม|PLUG|MIRA|1234.5|1234.5"),
        QStringLiteral("F-10|F-10|ท่อยาง|||15|0"),
        QStringLiteral("K-77|K-77|กรองอากาศ|AIR FILTER|HIJET|25|0.3"),
    };
    QStringList csvRows = workbookRows;
    csvRows.insert(3, QStringLiteral("B-6|B-6|ยางแท่นเครื่อง|||30|1"));
    // Row numbers are the sheet's: the cell with a line break is still one row in CSV.
    const QString headings = texts::kRejectHeadings[0] + "," + texts::kRejectHeadings[1] + "," +
                             texts::kRejectHeadings[2] + "," + texts::kRejectHeadings[3];
    const QStringList alike = {
        "7,Price,2024-03-15," + texts::kRejectNotANumber,
        "8,Sale,0.333333333333333," + texts::kRejectTooManyDecimals,
        "9,Price,TRUE," + texts::kRejectNotANumber,
        "12,Price,TRUE," + texts::kRejectNotANumber,
    };
    const QStringList workbookRejects =
        QStringList{headings, "5,Price,#N/A," + texts::RejectErrorCell("E5", "#N/A"),
                    "6,Updated,#DIV/0!," + texts::RejectErrorCell("G6", "#DIV/0!")} +
        alike;
    const QStringList csvRejects =
        QStringList{headings, "5,Price,#N/A," + texts::kRejectNotANumber} + alike;

    for (const Format& format : formats) {
        SCOPED_TRACE(format.name);
        const QString list =
            workspace.Path(QStringLiteral("%1.db").arg(format.file.section(u'/', 0, 0)));
        const QString rejects =
            workspace.Path(QStringLiteral("%1-rejects.csv").arg(format.file.section(u'/', 0, 0)));
        const Outcome prepared = RunVelthorn(
            {"--prepare", workspace.Path(format.file), "--out", list, "--rejects", rejects});
        ASSERT_EQ(prepared.exitCode, 0) << prepared.err.toStdString();
        const QStringList& rows = format.errorCells ? workbookRows : csvRows;
        EXPECT_TRUE(prepared.out.contains(texts::PrepareRowsRead("11")))
            << prepared.out.toStdString();
        EXPECT_TRUE(
            prepared.out.contains(texts::PrepareRowsWritten(QString::number(rows.size()), "1")))
            << prepared.out.toStdString();
        EXPECT_TRUE(
            prepared.out.contains(texts::PrepareRowsRejected(QString::number(11 - rows.size()))));
        EXPECT_EQ(Rows(list,
                       "SELECT PartNO, PartNew, TName, EName, Model, Price, Sale "
                       "FROM PriceList_1 ORDER BY PartNO"),
                  rows);
        EXPECT_EQ(RejectLines(rejects), format.errorCells ? workbookRejects : csvRejects);
    }
}

// -------------------------------------------------------------------------------------------
// xlwt writes formulas without their results, as no program calculated them: each such row is
// refused naming its cell, whichever column, never dropped without a word. TRUE and FALSE are
// no amounts, though a spreadsheet stores TRUE as 1.

TEST_F(Consumers, FormulasWithoutResultsAndBooleansInAnXlsAreRefusedByTheirCells) {
    QString why;
    const QString python = PythonWith("xlwt", &why);
    if (python.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QString source = workspace.Path("list.xls");
    WriteWorkbook(python, "xls-cells", source, QJsonDocument::fromJson(R"json({"sheets": [{
        "name": "ราคา", "rows": [
        ["รหัสสินค้า", "ชื่อสินค้า", "ราคา", "ราคาขาย", "หมายเหตุ"],
        ["00123", "ผ้าเบรคหน้า", 12.3456, 10, null],
        ["=\"K-\"&\"77\"", "กรองอากาศ", 25, 20, null],
        ["X-3", "หัวเทียน", "=10*2.5", 20, null],
        ["X-4", "สายพาน", 30, "=1/3", null],
        ["X-5", "ลูกหมาก", 30, 20, "=NA()"],
        ["X-6", "ยางแท่นเครื่อง", true, 20, null],
        ["X-7", "ไส้กรอง", 40, false, null],
        ["X-8", "ปะเก็น", "=1<2", 1, null]]}]})json"));
    const QString list = workspace.Path("list.db");
    const QString rejects = workspace.Path("rejects.csv");
    const Outcome prepared =
        RunVelthorn({"--prepare", source, "--out", list, "--rejects", rejects});
    ASSERT_EQ(prepared.exitCode, 0) << prepared.err.toStdString();
    EXPECT_TRUE(prepared.out.contains(texts::PrepareRowsRead("8"))) << prepared.out.toStdString();
    EXPECT_TRUE(prepared.out.contains(texts::PrepareRowsWritten("1", "1")));
    EXPECT_TRUE(prepared.out.contains(texts::PrepareRowsRejected("7")));
    EXPECT_EQ(Rows(list, "SELECT PartNO, TName, Price, Sale FROM PriceList_1 ORDER BY PartNO"),
              QStringList{QStringLiteral("00123|ผ้าเบรคหน้า|12.3456|10")});

    const QString partNO = QStringLiteral("รหัสสินค้า (PartNO)");
    const QString price = QStringLiteral("ราคา (Price)");
    const QString sale = QStringLiteral("ราคาขาย (Sale)");
    const QStringList expected = {
        texts::kRejectHeadings[0] + "," + texts::kRejectHeadings[1] + "," +
            texts::kRejectHeadings[2] + "," + texts::kRejectHeadings[3],
        "3," + partNO + ",," + texts::RejectNoFormulaResult("A3"),
        "4," + price + ",," + texts::RejectNoFormulaResult("C4"),
        "5," + sale + ",," + texts::RejectNoFormulaResult("D5"),
        QStringLiteral("6,หมายเหตุ,,") + texts::RejectNoFormulaResult("E6"),
        "7," + price + ",TRUE," + texts::kRejectNotANumber,
        "8," + sale + ",FALSE," + texts::kRejectNotANumber,
        "9," + price + ",," + texts::RejectNoFormulaResult("C9"),
    };
    EXPECT_EQ(RejectLines(rejects), expected);
}

}  // namespace
