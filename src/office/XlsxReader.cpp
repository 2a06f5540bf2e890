#include "office/XlsxReader.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <algorithm>

#include "base/Error.h"
#include "office/CellValues.h"

namespace velthorn::office {

namespace {

const QString kWorkbook = QStringLiteral("xl/workbook.xml");
const QString kWorkbookRelations = QStringLiteral("xl/_rels/workbook.xml.rels");
// Excel's last column, XFD.
constexpr qsizetype kColumns = 16384;

struct Relation {
    QString type;  // the last part of the relation type: worksheet, sharedStrings, styles
    QString part;  // the target as a path inside the package
};

// Targets are relative to the workbook's folder, or absolute inside the package.
QString PartPath(const QString& target) {
    if (target.startsWith(u'/')) return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(QStringLiteral("xl/") + target);
}

QHash<QString, Relation> ReadRelations(const QByteArray& xmlText) {
    QHash<QString, Relation> relations;
    QXmlStreamReader xml(xmlText);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship") {
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        const QString type = attributes.value(QLatin1String("Type")).toString();
        relations.insert(attributes.value(QLatin1String("Id")).toString(),
                         {type.section(u'/', -1),
                          PartPath(attributes.value(QLatin1String("Target")).toString())});
    }
    return relations;
}

// The relationship id of a sheet, whatever prefix its namespace has in the file.
QString RelationId(const QXmlStreamAttributes& attributes) {
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty()) {
            return attribute.value().toString();
        }
    }
    return QString();
}

QString BooleanText(const QString& stored) {
    return stored.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// A date cell stored as ISO text (t="d") in the same form as a date serial gives.
QString IsoDateText(const QString& stored) {
    const QDateTime moment = QDateTime::fromString(stored, Qt::ISODate);
    if (!moment.isValid()) return stored;
    const QTime time = moment.time();
    const QString date = moment.date().toString(Qt::ISODate);
    return time == QTime(0, 0) ? date : date + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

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
        if (column > kColumns) return -1;
    }
    if (i == 0) return -1;
    for (qsizetype j = i; j < reference.size(); ++j) {
        if (!reference[j].isDigit()) return -1;
    }
    return column - 1;
}

XlsxReader::XlsxReader(const QString& path, const QString& sheet) : zip_(path) {
    if (!zip_.Find(kWorkbook)) {
        throw VelthornError(
            QStringLiteral("%1 is a ZIP file but no Excel workbook (it has no %2); save it as "
                           ".xlsx or .csv")
                .arg(path, kWorkbook));
    }
    const QHash<QString, Relation> relations = zip_.Find(kWorkbookRelations)
                                                   ? ReadRelations(zip_.ReadAll(kWorkbookRelations))
                                                   : QHash<QString, Relation>();
    std::vector<Sheet> sheets;
    {
        QXmlStreamReader xml(zip_.ReadAll(kWorkbook));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            if (xml.name() == u"workbookPr") {
                const QStringView value = attributes.value(QLatin1String("date1904"));
                date1904_ = value == u"1" || value == u"true";
            } else if (xml.name() == u"sheet") {
                const Relation relation = relations.value(RelationId(attributes));
                sheets.push_back({attributes.value(QLatin1String("name")).toString(),
                                  relation.type == u"worksheet" ? relation.part : QString()});
            }
        }
        if (xml.hasError())
            Fail(kWorkbook + QStringLiteral(" does not read: ") + xml.errorString());
    }
    if (sheets.empty()) Fail(QStringLiteral("the workbook has no sheets"));
    for (const Sheet& one : sheets)
        sheetNames_ << one.name;
    const auto chosen = std::find_if(sheets.begin(), sheets.end(), [&sheet](const Sheet& one) {
        return sheet.isEmpty() || one.name.compare(sheet, Qt::CaseInsensitive) == 0;
    });
    if (chosen == sheets.end()) {
        throw VelthornError(QStringLiteral("%1 has no sheet named '%2'; its sheets: %3")
                                .arg(path, sheet, sheetNames_.join(QStringLiteral(", "))));
    }
    sheetName_ = chosen->name;
    sheetPart_ = chosen->part;
    if (sheetPart_.isEmpty() || !zip_.Find(sheetPart_)) {
        Fail(QStringLiteral("the sheet '%1' is no table of cells (a chart?) or is missing")
                 .arg(sheetName_));
    }
    for (const Relation& relation : relations) {
        if (relation.type == u"sharedStrings" && zip_.Find(relation.part)) {
            const std::unique_ptr<ZipEntryDevice> part = zip_.Open(relation.part);
            try {
                strings_.Read(*part);
            } catch (const VelthornError& error) {
                Fail(error.message());
            }
        } else if (relation.type == u"styles" && zip_.Find(relation.part)) {
            try {
                styles_ = XlsxStyles(zip_.ReadAll(relation.part));
            } catch (const VelthornError& error) {
                Fail(error.message());
            }
        }
    }
    device_ = zip_.Open(sheetPart_);
    xml_.setDevice(device_.get());
}

XlsxReader::~XlsxReader() = default;

void XlsxReader::Fail(const QString& why) const {
    throw VelthornError(QStringLiteral("%1 cannot be read: %2").arg(zip_.path(), why));
}

bool XlsxReader::Next(SheetRow& row) {
    while (!xml_.atEnd()) {
        if (xml_.readNext() != QXmlStreamReader::StartElement || xml_.name() != u"row") continue;
        const QStringView number = xml_.attributes().value(QLatin1String("r"));
        row.number = number.isEmpty() ? lastRow_ + 1 : number.toLongLong();
        if (row.number <= lastRow_) {
            Fail(QStringLiteral("%1: row %2 comes after row %3")
                     .arg(sheetPart_)
                     .arg(row.number)
                     .arg(lastRow_));
        }
        lastRow_ = row.number;
        row.cells.clear();
        qsizetype column = -1;
        while (!xml_.atEnd()) {
            const QXmlStreamReader::TokenType token = xml_.readNext();
            if (token == QXmlStreamReader::StartElement && xml_.name() == u"c") {
                ReadCell(row, column);
            } else if (token == QXmlStreamReader::EndElement && xml_.name() == u"row") {
                return true;
            }
        }
    }
    if (device_->failed()) Fail(device_->errorString());
    if (xml_.hasError()) {
        Fail(QStringLiteral("%1, line %2: %3")
                 .arg(sheetPart_)
                 .arg(xml_.lineNumber())
                 .arg(xml_.errorString()));
    }
    return false;
}

void XlsxReader::ReadCell(SheetRow& row, qsizetype& column) {
    const QXmlStreamAttributes attributes = xml_.attributes();
    const QStringView reference = attributes.value(QLatin1String("r"));
    // Cells may leave out their reference; they then follow the one before.
    column = reference.isEmpty() ? column + 1 : ColumnOfReference(reference);
    if (column < 0 || column >= kColumns) {
        Fail(QStringLiteral("%1: '%2' is no cell reference").arg(sheetPart_, reference.toString()));
    }
    const QString type = attributes.value(QLatin1String("t")).toString();
    const qsizetype style = attributes.value(QLatin1String("s")).toLongLong();
    QString stored;
    QString inlineText;
    while (!xml_.atEnd()) {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml_.name() == u"v") {
                stored = xml_.readElementText();
            } else if (xml_.name() == u"is") {
                inlineText = ReadStringItem(xml_);
            } else {
                xml_.skipCurrentElement();  // a formula, an extension
            }
        } else if (token == QXmlStreamReader::EndElement && xml_.name() == u"c") {
            break;
        }
    }
    SheetCell cell;
    if (type == u"s") {
        bool ok = false;
        const qsizetype index = stored.toLongLong(&ok);
        if (!stored.isEmpty() && (!ok || index < 0 || index >= strings_.size())) {
            Fail(QStringLiteral("%1: cell %2 names shared string %3 of %4")
                     .arg(sheetPart_, reference.toString(), stored)
                     .arg(strings_.size()));
        }
        if (!stored.isEmpty()) cell.text = strings_.at(index).toString();
    } else if (type == u"inlineStr") {
        cell.text = inlineText;
    } else if (type == u"str" || type == u"e") {
        cell.text = DecodeEscapes(stored);
    } else if (type == u"b") {
        cell.text = stored.isEmpty() ? QString() : BooleanText(stored);
    } else if (type == u"d") {
        cell.text = IsoDateText(stored);
    } else if (!stored.isEmpty()) {
        if (styles_.IsDate(style)) {
            bool ok = false;
            cell.text = DateText(stored.toDouble(&ok), date1904_);
            if (!ok) cell.text = stored;
        }
        if (cell.text.isEmpty()) {
            cell.text = NumberTextFromStored(stored);
            cell.number = true;
        }
    }
    if (row.cells.size() <= static_cast<size_t>(column))
        row.cells.resize(static_cast<size_t>(column) + 1);
    row.cells[static_cast<size_t>(column)] = std::move(cell);
}

}  // namespace velthorn::office
