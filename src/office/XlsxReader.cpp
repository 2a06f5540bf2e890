/*
 * XlsxReader opens the ZIP package and checks that it holds a workbook part. It then resolves the
 * chosen sheet through the workbook's relationships, loads the shared strings and styles, and
 * opens the sheet part as a stream behind an XmlGuard. Next pulls one <row> at a time from inside
 * <sheetData>, and ReadCell turns each <c> into a SheetCell from its t attribute and style. The
 * counter idle_ runs over the whole sheet for elements that carry no value, and Refuse raises once
 * it passes its limit. Row numbers must rise, and the text of a cell and of a row is bounded.
 */
#include "office/XlsxReader.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <algorithm>

#include "base/Error.h"
#include "office/CellValues.h"
#include "office/ReadLimits.h"

namespace velthorn::office {

namespace {

const QString kWorkbook = QStringLiteral("xl/workbook.xml");
const QString kWorkbookRelations = QStringLiteral("xl/_rels/workbook.xml.rels");
// Excel's last column, XFD.
constexpr qsizetype kColumns = 16384;
// The namespaces of a sheet's own elements: the transitional one Excel writes, the strict one.
const QString kTransitional =
    QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kStrict = QStringLiteral("http://purl.oclc.org/ooxml/spreadsheetml/main");

// One entry of the workbook's relationships, kept by relationship id so that a <sheet> can find
// its part.
struct Relation {
    QString type;  // the last part of the relation type: worksheet, sharedStrings, styles
    QString part;  // the target as a path inside the package
};

// Targets are relative to the workbook's folder, or absolute inside the package.
QString PartPath(const QString& target) {
    // A leading slash is dropped, and anything else is joined to xl/ before cleaning. For example,
    // "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both give xl/worksheets/sheet1.xml,
    // and "../docProps/x.xml" gives docProps/x.xml.
    if (target.startsWith(u'/')) return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(QStringLiteral("xl/") + target);
}

// The relationship id of a sheet, whatever prefix its namespace has in the file.
QString RelationId(const QXmlStreamAttributes& attributes) {
    for (const QXmlStreamAttribute& attribute : attributes) {
        // Any attribute named id that has a namespace matches, whatever its prefix; a plain id
        // without a namespace is passed over. With none, the empty result finds no relation, and
        // the sheet gets no part.
        if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty()) {
            return attribute.value().toString();
        }
    }
    return QString();
}

QString BooleanText(const QString& stored) {
    // Only "1", after trimming, reads TRUE; "0", "true" and anything else read FALSE.
    return stored.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// A date cell stored as ISO text (t="d") in the same form as a date serial gives.
QString IsoDateText(const QString& stored) {
    const QDateTime moment = QDateTime::fromString(stored, Qt::ISODate);
    // Text that does not parse as an ISO date and time is kept exactly as stored.
    if (!moment.isValid()) return stored;
    const QTime time = moment.time();
    const QString date = moment.date().toString(Qt::ISODate);
    // A time of midnight gives the date alone (yyyy-MM-dd); any other time is added as HH:mm:ss.
    return time == QTime(0, 0) ? date : date + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
}

// A small part parsed as it streams out of the package, through the guard.
template <class OnElement>
void ParsePart(ZipReader& zip, const QString& name, const StopCheck& stop, OnElement onElement) {
    const std::unique_ptr<ZipEntryDevice> device =
        zip.Open(name, limits::kSmallPartBytes, QStringLiteral("a workbook's index"));
    // The guard sits between the ZIP stream and the XML reader and asks `stop` while the part is
    // read.
    XmlGuard guard(*device, name, stop);
    QXmlStreamReader xml(&guard);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) onElement(xml);
    }
    // The guard is asked first, so that a stop or a limit it hit is reported in its own words,
    // ahead of the XML error that the cut-off input also causes.
    if (guard.failed()) guard.RaiseFailure(zip.path() + QStringLiteral(" cannot be read: "));
    if (xml.hasError()) {
        throw VelthornError(QStringLiteral("%1 cannot be read: %2 does not read: %3")
                                .arg(zip.path(), name, xml.errorString()));
    }
}

}  // namespace

// For example, "AA1" gives A=1 and then 1*26+1=27, and the digits pass, so it returns 26. "B7"
// returns 1, lowercase "b7" does too, and "7" or "B7x" return -1.
qsizetype ColumnOfReference(QStringView reference) {
    qsizetype column = 0;
    qsizetype i = 0;
    for (; i < reference.size(); ++i) {
        const QChar c = reference[i];
        if (c >= u'A' && c <= u'Z') {
            column = column * 26 + (c.unicode() - u'A' + 1);
        } else if (c >= u'a' && c <= u'z') {
            column = column * 26 + (c.unicode() - u'a' + 1);
        } else {
            break;
        }
        // Checked after every letter, so a long run of letters stops at once instead of growing
        // without bound; "XFE1" (16385) returns -1.
        if (column > kColumns) return -1;
    }
    if (i == 0) return -1;
    for (qsizetype j = i; j < reference.size(); ++j) {
        if (!reference[j].isDigit()) return -1;
    }
    return column - 1;
}

XlsxReader::XlsxReader(const QString& path, const QString& sheet, StopCheck stop)
    : zip_(path), stop_(std::move(stop)) {
    // Checked before anything else, so that a ZIP file that is not a workbook gets its own message
    // rather than a missing-part error.
    if (!zip_.Find(kWorkbook)) {
        throw VelthornError(
            QStringLiteral("%1 is a ZIP file but no Excel workbook (it has no %2); save it as "
                           ".xlsx or .csv")
                .arg(path, kWorkbook));
    }
    ReadWorkbook(sheet);
    // ReadWorkbook must run first: it sets device_ and sheetPart_, which the guard wraps and
    // names.
    guard_ = std::make_unique<XmlGuard>(*device_, sheetPart_, stop_);
    xml_.setDevice(guard_.get());
}

XlsxReader::~XlsxReader() = default;

void XlsxReader::ReadWorkbook(const QString& wanted) {
    // Read before workbook.xml because each <sheet> there names its part only through a
    // relationship id. Without this part the map stays empty, and the chosen sheet then fails as
    // missing.
    QHash<QString, Relation> relations;
    if (zip_.Find(kWorkbookRelations)) {
        ParsePart(zip_, kWorkbookRelations, stop_, [&relations](QXmlStreamReader& xml) {
            if (xml.name() != u"Relationship") return;
            const QXmlStreamAttributes attributes = xml.attributes();
            const QString type = attributes.value(QLatin1String("Type")).toString();
            // A repeated Id replaces the entry before it. The type keeps only its last path
            // segment; for example, ".../relationships/worksheet" becomes "worksheet".
            relations.insert(attributes.value(QLatin1String("Id")).toString(),
                             {type.section(u'/', -1),
                              PartPath(attributes.value(QLatin1String("Target")).toString())});
        });
    }
    struct Sheet {
        QString name;
        QString part;
    };
    std::vector<Sheet> sheets;
    ParsePart(zip_, kWorkbook, stop_, [&](QXmlStreamReader& xml) {
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"workbookPr") {
            const QStringView value = attributes.value(QLatin1String("date1904"));
            // Only "1" or "true" choose the 1904 date system; a missing attribute or any other
            // value leaves it false.
            date1904_ = value == u"1" || value == u"true";
        } else if (xml.name() == u"sheet") {
            const Relation relation = relations.value(RelationId(attributes));
            // A sheet whose relation is no worksheet, such as a chart sheet, is still listed, but
            // with an empty part.
            sheets.push_back({attributes.value(QLatin1String("name")).toString(),
                              relation.type == u"worksheet" ? relation.part : QString()});
        }
    });
    if (sheets.empty()) Fail(QStringLiteral("the workbook has no sheets"));
    // Every name is collected before choosing, so that the not-found message can list them all.
    for (const Sheet& one : sheets)
        sheetNames_ << one.name;
    // An empty name picks the first sheet. Otherwise names are compared without regard to case,
    // and the first match wins.
    const auto chosen = std::find_if(sheets.begin(), sheets.end(), [&wanted](const Sheet& one) {
        return wanted.isEmpty() || one.name.compare(wanted, Qt::CaseInsensitive) == 0;
    });
    if (chosen == sheets.end()) {
        throw VelthornError(QStringLiteral("%1 has no sheet named '%2'; its sheets: %3")
                                .arg(zip_.path(), wanted, sheetNames_.join(QStringLiteral(", "))));
    }
    sheetName_ = chosen->name;
    sheetPart_ = chosen->part;
    if (sheetPart_.isEmpty() || !zip_.Find(sheetPart_)) {
        Fail(QStringLiteral("the sheet '%1' is no table of cells (a chart?) or is missing")
                 .arg(sheetName_));
    }
    // Shared strings and styles are found through any relation of that type. An error from either
    // is raised again with the file's path.
    for (const Relation& relation : relations) {
        if (relation.type == u"sharedStrings" && zip_.Find(relation.part)) {
            const std::unique_ptr<ZipEntryDevice> part = zip_.Open(
                relation.part, limits::kSharedStringsBytes, QStringLiteral("the shared strings"));
            try {
                strings_.Read(*part, stop_);
            } catch (const VelthornError& error) {
                Fail(error.message());
            }
        } else if (relation.type == u"styles" && zip_.Find(relation.part)) {
            const std::unique_ptr<ZipEntryDevice> part =
                zip_.Open(relation.part, limits::kStylesBytes, QStringLiteral("the styles"));
            try {
                styles_ = XlsxStyles(*part, stop_);
            } catch (const VelthornError& error) {
                Fail(error.message());
            }
        }
    }
    // The sheet is opened last, under its own larger limit, and is read lazily by Next.
    device_ = zip_.Open(sheetPart_, limits::kSheetBytes, QStringLiteral("a sheet"));
}

void XlsxReader::Fail(const QString& why) const {
    throw VelthornError(QStringLiteral("%1 cannot be read: %2").arg(zip_.path(), why));
}

void XlsxReader::Refuse(const QString& why) const {
    // Refuse is for files beyond the limits, and Fail for files that are damaged; the messages
    // differ to match.
    throw VelthornError(QStringLiteral("%1 is refused: %2 %3; no workbook of a price list comes "
                                       "near it")
                            .arg(zip_.path(), sheetPart_, why));
}

void XlsxReader::Check() const {
    // The guard is asked before the XML reader, for the same reason as in ParsePart.
    if (guard_->failed()) guard_->RaiseFailure(zip_.path() + QStringLiteral(" cannot be read: "));
    if (xml_.hasError()) {
        Fail(QStringLiteral("%1, line %2: %3")
                 .arg(sheetPart_)
                 .arg(xml_.lineNumber())
                 .arg(xml_.errorString()));
    }
}

bool XlsxReader::MainNamespace() const {
    // Elements of any other namespace, even when named sheetData, row or c, are skipped like
    // foreign content.
    const QStringView space = xml_.namespaceUri();
    return space == kTransitional || space == kStrict;
}

void XlsxReader::CountIdle() {
    // idle_ is never reset, so it bounds the value-less markup of the whole sheet across every
    // call to Next. This includes elements before <sheetData>, skipped subtrees, empty cells and
    // rows without a value.
    if (++idle_ > limits::kIdleElements) {
        Refuse(QStringLiteral("holds more than %1 elements without a value")
                   .arg(limits::CountText(limits::kIdleElements)));
    }
}

void XlsxReader::SkipElement() {
    CountIdle();
    // depth starts at 1 for the element just started and stops at its matching end. An input that
    // ends early leaves the loop and is then caught by Check.
    for (int depth = 1; depth > 0 && !xml_.atEnd();) {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            CountIdle();
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
}

bool XlsxReader::Next(SheetRow& row) {
    // Once finished_ is set, every later call goes straight to Check and returns false.
    while (!finished_ && !xml_.atEnd()) {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // What follows the sheet's data (extensions, drawings) holds no rows a spreadsheet
            // shows: it is not read.
            if (inSheetData_ && xml_.name() == u"sheetData") finished_ = true;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        // Everything before <sheetData> is only counted, never read.
        if (!inSheetData_) {
            if (xml_.name() == u"sheetData" && MainNamespace()) {
                inSheetData_ = true;
            } else {
                CountIdle();
            }
            continue;
        }
        if (xml_.name() != u"row" || !MainNamespace()) {
            SkipElement();
            continue;
        }
        const QStringView number = xml_.attributes().value(QLatin1String("r"));
        bool ok = true;
        // A row without r follows the one before. lastRow_ starts at 0, so a first row without r
        // is row 1, and one after row 4 is row 5.
        row.number = number.isEmpty() ? lastRow_ + 1 : number.toLongLong(&ok);
        if (!ok || row.number < 1) {
            Fail(QStringLiteral("%1: '%2' is no row number").arg(sheetPart_, number.toString()));
        }
        // Row numbers must rise strictly: a repeated or lower number fails.
        if (row.number <= lastRow_) {
            Fail(QStringLiteral("%1: row %2 comes after row %3")
                     .arg(sheetPart_)
                     .arg(row.number)
                     .arg(lastRow_));
        }
        if (row.number > limits::kRows) {
            Refuse(QStringLiteral("has a row %1, beyond the %2 rows of a sheet")
                       .arg(row.number)
                       .arg(limits::CountText(limits::kRows)));
        }
        lastRow_ = row.number;
        // The caller's row is reused, so the cells of the previous row are cleared here.
        row.cells.clear();
        // Starting at -1 lets a first cell without a reference land in column 0.
        qsizetype column = -1;
        qsizetype characters = 0;
        bool valued = false;
        while (!xml_.atEnd()) {
            const QXmlStreamReader::TokenType inside = xml_.readNext();
            if (inside == QXmlStreamReader::StartElement) {
                if (xml_.name() == u"c" && MainNamespace()) {
                    ReadCell(row, column, characters, valued);
                } else {
                    SkipElement();
                }
            } else if (inside == QXmlStreamReader::EndElement && xml_.name() == u"row") {
                // A row with no valued cell is still returned, with empty cells, but it counts as
                // idle.
                if (!valued) CountIdle();
                return true;
            }
        }
        // The input ended inside the row: an XML or guard error is reported first if there is one,
        // else the plain message.
        Check();
        Fail(QStringLiteral("%1 ends inside row %2").arg(sheetPart_).arg(row.number));
    }
    Check();
    return false;
}

void XlsxReader::ReadCell(SheetRow& row, qsizetype& column, qsizetype& characters, bool& valued) {
    const QXmlStreamAttributes attributes = xml_.attributes();
    const QString reference = attributes.value(QLatin1String("r")).toString();
    // Cells may leave out their reference; they then follow the one before.
    column = reference.isEmpty() ? column + 1 : ColumnOfReference(reference);
    // Catches both a bad reference (-1) and a run of unreferenced cells that walks past column
    // XFD.
    if (column < 0 || column >= kColumns) {
        Fail(QStringLiteral("%1: '%2' is no cell reference").arg(sheetPart_, reference));
    }
    const QString type = attributes.value(QLatin1String("t")).toString();
    // A missing or non-numeric s reads as 0, the default style.
    const qsizetype style = attributes.value(QLatin1String("s")).toLongLong();
    QString stored;
    bool hasValue = false;
    bool formula = false;
    QString inlineText;
    while (!xml_.atEnd()) {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml_.name() == u"v") {
                // When there are several <v> elements, the last one wins.
                stored = xml_.readElementText();
                hasValue = true;
            } else if (xml_.name() == u"is") {
                try {
                    inlineText = ReadStringItem(
                        xml_, QStringLiteral("%1, cell %2")
                                  .arg(sheetPart_, CellReference(column, row.number)));
                } catch (const VelthornError& error) {
                    throw VelthornError(zip_.path() + QStringLiteral(" is refused: ") +
                                        error.message());
                }
                hasValue = true;
            } else if (xml_.name() == u"f") {
                formula = true;
                // Only the presence of a formula matters; its text is not read.
                xml_.skipCurrentElement();
            } else {
                SkipElement();  // an extension
            }
        } else if (token == QXmlStreamReader::EndElement && xml_.name() == u"c") {
            break;
        }
    }
    Check();
    SheetCell cell;
    // A t="str" formula may have an empty result. For any other type, an empty or missing <v> on a
    // formula cell means that no result was stored.
    if (formula && (!hasValue || (stored.isEmpty() && type != u"str"))) {
        // Written by a program that does not calculate: the result is not in the file.
        cell.kind = CellKind::NoResult;
    } else if (type == u"s") {
        bool ok = false;
        const qsizetype index = stored.toLongLong(&ok);
        // An empty <v> on a shared-string cell gives empty text; a non-empty one must index within
        // the table.
        if (!stored.isEmpty() && (!ok || index < 0 || index >= strings_.size())) {
            Fail(QStringLiteral("%1: cell %2 names shared string %3 of %4")
                     .arg(sheetPart_, reference, stored)
                     .arg(strings_.size()));
        }
        if (!stored.isEmpty()) cell.text = strings_.at(index).toString();
    } else if (type == u"inlineStr") {
        cell.text = inlineText;
    } else if (type == u"str") {
        cell.text = DecodeEscapes(stored);
    } else if (type == u"e") {
        cell.text = stored.trimmed();
        cell.kind = CellKind::Error;
    } else if (type == u"b") {
        // An empty boolean stays an empty text cell and is then counted as idle below.
        if (!stored.isEmpty()) {
            cell.text = BooleanText(stored);
            cell.kind = CellKind::Boolean;
        }
    } else if (type == u"d") {
        cell.text = IsoDateText(stored);
    } else if (!stored.isEmpty()) {
        // A plain number with a date style becomes date text. When the stored text is no number,
        // it is kept as it is; when the date text comes out empty, the number path below takes
        // over.
        if (styles_.IsDate(style)) {
            bool ok = false;
            cell.text = DateText(stored.toDouble(&ok), date1904_);
            if (!ok) cell.text = stored;
        }
        if (cell.text.isEmpty()) {
            cell.text = NumberTextFromStored(stored);
            cell.kind = CellKind::Number;
        }
    }
    // Checked after conversion, so the limit applies to the text as it will be shown.
    if (cell.text.size() > limits::kCellCharacters) {
        Refuse(QStringLiteral("has a cell %1 of more than %2 characters, Excel's limit")
                   .arg(CellReference(column, row.number),
                        limits::CountText(limits::kCellCharacters)));
    }
    // `characters` belongs to the row in Next and adds up over all of its cells.
    characters += cell.text.size();
    if (characters > limits::kRowCharacters) {
        Refuse(QStringLiteral("has a row %1 of more than %2 characters")
                   .arg(row.number)
                   .arg(limits::CountText(limits::kRowCharacters)));
    }
    // Empty text cells are not stored, so they never widen row.cells. Error and NoResult cells are
    // stored even when their text is empty.
    if (cell.text.isEmpty() && cell.kind == CellKind::Text) {
        CountIdle();  // an empty (perhaps styled) cell
        return;
    }
    valued = true;
    // Grown to reach the column, with default cells in the gaps. For example, cells A and D give a
    // size of 4, with B and C empty. A repeated reference overwrites the cell before it.
    if (row.cells.size() <= static_cast<size_t>(column))
        row.cells.resize(static_cast<size_t>(column) + 1);
    row.cells[static_cast<size_t>(column)] = std::move(cell);
}

}  // namespace velthorn::office
