/*
 * Works out which columns identify a row. A table's name is matched, without regard to case,
 * against a fixed list of name patterns, and the first match's key columns are looked up among the
 * table's actual columns. KeyPositions then turns those names into column indices, with every
 * index standing in when no key was found.
 */
#include "journal/TableKeys.h"

#include <QRegularExpression>

namespace velthorn::journal {

namespace {
struct KnownKey {
    const char* pattern;  // the table's name
    QStringList columns;
};

const std::vector<KnownKey>& KnownKeys() {
    // Built once, on the first call.
    static const std::vector<KnownKey> keys = {
        {"^Pta[0-9]+$", {"PartID"}},
        {"^Alt[0-9]+$", {"AltID"}},
        {"^AltG[0-9]+$", {"PartID", "AltID"}},
        {"^FacD[0-9]+$", {"PartID", "FacID"}},
        {"^LastID$", {"NameID"}},
        {"^MovementStock$", {"PartID", "BrandID"}},
        {"^SPG$", {"BrandID", "PartID"}},
        {"^Price$", {"PartID", "BrandID"}},
        {"^Sale$", {"PartID", "BrandID"}},
    };
    return keys;
}
}  // namespace

QStringList KeyColumnsOf(const QString& table, const QStringList& columns) {
    // Patterns are anchored, so "AltG5" matches only the AltG entry, not Alt, whose digits must
    // follow directly.
    for (const KnownKey& known : KnownKeys()) {
        const QRegularExpression pattern(QString::fromLatin1(known.pattern),
                                         QRegularExpression::CaseInsensitiveOption);
        if (!pattern.match(table).hasMatch()) continue;
        QStringList named;
        for (const QString& key : known.columns) {
            const qsizetype at = columns.indexOf(key, 0);
            if (at < 0) {
                // Spelt another way by the database: matched without regard to case.
                const auto it = std::find_if(
                    columns.begin(), columns.end(),
                    [&key](const QString& c) { return c.compare(key, Qt::CaseInsensitive) == 0; });
                // One key column missing leaves no key at all, never part of one.
                if (it == columns.end()) return {};
                named << *it;
            } else {
                named << columns[at];
            }
        }
        return named;
    }
    return {};
}

std::vector<int> KeyPositions(const QStringList& keyColumns, const QStringList& columns) {
    std::vector<int> positions;
    // No key means the whole row is the key, so three columns give {0, 1, 2}.
    if (keyColumns.isEmpty()) {
        for (int i = 0; i < columns.size(); ++i)
            positions.push_back(i);
        return positions;
    }
    for (const QString& key : keyColumns)
        positions.push_back(static_cast<int>(columns.indexOf(key)));
    return positions;
}

}  // namespace velthorn::journal
