/*
 * Gives each list column its fixed name and finds a column from a name. These names are the ones
 * heading matching, profile keys and rejection labels use.
 */
#include "prepare/ListColumns.h"

namespace velthorn::prepare {

QString ColumnName(ListColumn column) {
    switch (column) {
        case ListColumn::Kind:
            return QStringLiteral("Kind");
        case ListColumn::PartNO:
            return QStringLiteral("PartNO");
        case ListColumn::PartNew:
            return QStringLiteral("PartNew");
        case ListColumn::lKind:
            return QStringLiteral("lKind");
        case ListColumn::lAtNO:
            return QStringLiteral("lAtNO");
        case ListColumn::AKind:
            return QStringLiteral("AKind");
        case ListColumn::AltNO:
            return QStringLiteral("AltNO");
        case ListColumn::EName:
            return QStringLiteral("EName");
        case ListColumn::TName:
            return QStringLiteral("TName");
        case ListColumn::Model:
            return QStringLiteral("Model");
        case ListColumn::Import:
            return QStringLiteral("Import");
        case ListColumn::Price:
            return QStringLiteral("Price");
        case ListColumn::Sale:
            return QStringLiteral("Sale");
    }
    // Reached only for a value outside the enumeration; it then yields an empty name.
    return QString();
}

// Searches the thirteen columns in order against the trimmed name, case ignored, so " price "
// gives Price. Unlike HeadingKey it keeps inner blanks and dots, so "Part NO" finds nothing.
std::optional<ListColumn> ColumnNamed(const QString& name) {
    for (ListColumn column : kListColumns) {
        if (ColumnName(column).compare(name.trimmed(), Qt::CaseInsensitive) == 0) return column;
    }
    return std::nullopt;
}

}  // namespace velthorn::prepare
