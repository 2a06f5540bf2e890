/*
 * Turns the current record of a price-list statement into a checked ListRow, and holds the small
 * stateless helpers the passes share. ReadListRow reads only the columns its ListColumns value
 * names and then validates the row. On any VelthornError it rethrows one message naming the table,
 * the row and the part, which Describe and Shown build.
 */
#include "merge/ListRows.h"

#include <cmath>

#include "base/Error.h"
#include "base/Text.h"

namespace velthorn::merge {

namespace {
// The part number as a message shows it: hidden characters written as <U+XXXX>.
QString Shown(const QString& number) {
    QString shown;
    // Steps by code point: a high surrogate followed by a low one is taken as one piece, so a
    // character outside the basic plane is named once instead of as two halves.
    for (qsizetype i = 0; i < number.size();) {
        const bool pair = number.at(i).isHighSurrogate() && i + 1 < number.size() &&
                          number.at(i + 1).isLowSurrogate();
        const QString one = number.mid(i, pair ? 2 : 1);
        const std::optional<HiddenCharacter> hidden = FirstHiddenCharacter(one);
        // Each piece is tested on its own, so every hidden character in the number is named, not
        // just the first.
        shown += hidden ? u'<' + CodePointName(hidden->codePoint) + u'>' : one;
        i += one.size();
    }
    return shown;
}

QString Describe(const sql::Recordset& rows) {
    // Describe runs while a row is already failing, so a failure to read PartNO here is swallowed
    // and "a row" is used, keeping the first error as the one reported.
    try {
        const sql::FieldValue partNO = rows.Field(QStringLiteral("PartNO"));
        if (!partNO.isNull())
            return QStringLiteral("part '%1'").arg(Shown(partNO.raw().toString()));
    } catch (const VelthornError&) {
    }
    return QStringLiteral("a row");
}

// A number with a hidden character would be a different part from the one it looks like.
void RequireVisible(const char* column, const QString& number) {
    const std::optional<HiddenCharacter> hidden = FirstHiddenCharacter(number);
    if (!hidden) return;
    throw VelthornError(QStringLiteral("%1 holds the invisible character %2 at position %3")
                            .arg(QLatin1String(column), CodePointName(hidden->codePoint))
                            .arg(hidden->position));
}
}  // namespace

schema::pricelist::ListRow ReadListRow(const sql::Recordset& rows, ListColumns columns,
                                       const QString& table, int64_t rowNumber) {
    schema::pricelist::ListRow row;
    try {
        const auto text = [&rows](const char* column) {
            return rows.Field(QLatin1String(column)).text();
        };
        row.kind = text("Kind");
        row.partNO = text("PartNO");
        if (columns == ListColumns::Check) {
            row.partNew = text("PartNew");
            row.fPartNew = text("FPartNew");
        }
        // SecondPass rows leave lKind, lAtNO, AKind and AltNO at their defaults, and the
        // visibility checks below skip them too.
        if (columns != ListColumns::SecondPass) {
            row.lKind = text("lKind");
            row.lAtNO = text("lAtNO");
            row.aKind = text("AKind");
            row.altNO = text("AltNO");
        }
        row.eName = text("EName");
        row.tName = text("TName");
        row.model = text("Model");
        row.import = text("Import");
        row.price = rows.Field(QStringLiteral("Price")).currency();
        row.sale = rows.Field(QStringLiteral("Sale")).currency();
        if (row.partNO.isEmpty()) throw VelthornError(QStringLiteral("PartNO is empty"));
        RequireVisible("Kind", row.kind);
        RequireVisible("PartNO", row.partNO);
        if (columns != ListColumns::SecondPass) {
            RequireVisible("lKind", row.lKind);
            RequireVisible("lAtNO", row.lAtNO);
            RequireVisible("AKind", row.aKind);
            RequireVisible("AltNO", row.altNO);
        }
        if (row.price.units() < 0 || row.sale.units() < 0) {
            throw VelthornError(QStringLiteral("a negative amount (Price %1, Sale %2)")
                                    .arg(row.price.toString(), row.sale.toString()));
        }
    } catch (const VelthornError& error) {
        // With rowNumber 5 the prefix reads "table, row 5 (part '…')"; with 0 the row number is
        // left out.
        const QString where =
            rowNumber > 0
                ? QStringLiteral("%1, row %2 (%3)").arg(table).arg(rowNumber).arg(Describe(rows))
                : QStringLiteral("%1, %2").arg(table, Describe(rows));
        throw VelthornError(QStringLiteral("%1: %2").arg(where, error.message()));
    }
    return row;
}

Difference DifferenceOf(bool found, const StoredPrices& stored,
                        const schema::pricelist::ListRow& row) {
    // Price is compared before Sale: stored 100/90 against listed 110/95 gives Price, and Sale is
    // reported only when the prices are equal.
    if (!found) return Difference::Missing;
    if (stored.price != row.price) return Difference::Price;
    if (stored.sale != row.sale) return Difference::Sale;
    return Difference::None;
}

qint64 Percent(int32_t counter, int32_t total) {
    // Worked in double and floored: 1 of 3 gives 33, 2 of 3 gives 66, 3 of 3 gives 100.
    return static_cast<qint64>(std::floor(static_cast<double>(counter) * 100.0 / total));
}

QString FindText(const QString& name, const QString& model) {
    // Each part is trimmed first: name "A " and model " M" give "A  M", and an empty model leaves
    // "A", because the outer trim drops the two blanks.
    return TrimBlanks(TrimBlanks(name) + QStringLiteral("  ") + TrimBlanks(model));
}

QString NewPartFindText(const QString& name, const QString& model) {
    // Only the whole is trimmed, so name "A " and model " M" give "A    M" with the inner blanks
    // kept, unlike FindText.
    return TrimBlanks(name + QStringLiteral("  ") + model);
}

QString PartLine(const QString& kind, const QString& partNO, const QString& name,
                 const QString& model, const QString& gap) {
    QString line;
    // Kind "TY", number "123", name "Bolt", model "M6" and a two-blank gap give "TY-123 - Bolt
    // M6".
    if (!kind.isEmpty()) line = kind + QStringLiteral("-");
    return line + partNO + QStringLiteral(" - ") + name + gap + model;
}

}  // namespace velthorn::merge
