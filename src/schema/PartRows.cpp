/*
 * Turns a layout's list of value words into the values of one new part row. PartRowValuesOf walks
 * the words in order and takes each value from the staged row's fields, from a constant, or from
 * the slot role. RenderPartRow then writes each value as statement text through Literal with the
 * caller's dialect. The role decides several words: the replacement kind and number appear only in
 * the own row, ImportStar drops Import in the replacement row, and the two flag words mark the own
 * and alternate rows.
 */
#include "schema/PartRows.h"

namespace velthorn::schema {

namespace {
// A text value, empty rather than null.
QVariant Text(const QString& text) {
    // Null texts become empty strings, so a field that was never set gives '' rather than a null
    // value.
    return text.isNull() ? QStringLiteral("") : text;
}
}  // namespace

QVariantList PartRowValuesOf(const LayoutInfo& layout, const PartRowValues& row) {
    // Read once; RKind, RNumber and OwnFlag all depend on whether this is the own row.
    const bool own = row.role == SlotRole::Own;
    QVariantList values;
    // One value per word, so the result has exactly as many entries as the layout has words, in
    // the same order.
    values.reserve(layout.words.size());
    for (Word word : layout.words) {
        switch (word) {
            case Word::Zero:
                values.push_back(qint64{0});
                break;
            case Word::One:
                values.push_back(qint64{1});
                break;
            case Word::True:
                values.push_back(true);
                break;
            case Word::False:
                values.push_back(false);
                break;
            case Word::Empty:
                values.push_back(QStringLiteral(""));
                break;
            case Word::Id:
                // Whole-number words are pushed as qint64, widening the 32-bit fields, so every
                // whole number carries one type.
                values.push_back(qint64{row.id});
                break;
            case Word::Kind:
                values.push_back(Text(row.kind));
                break;
            case Word::Find:
                values.push_back(Text(row.find));
                break;
            case Word::Number:
                values.push_back(Text(row.number));
                break;
            case Word::RKind:
                // The replacement values belong only to the own row. Example: a staged row with
                // rKind 'A' and rNumber '123' gives 'A' and '123' in the own row, and '' and '' in
                // the replacement and alternate rows.
                values.push_back(Text(own ? row.rKind : QString()));
                break;
            case Word::RNumber:
                values.push_back(Text(own ? row.rNumber : QString()));
                break;
            case Word::EName:
                values.push_back(Text(row.eName));
                break;
            case Word::TKey:
                values.push_back(Text(row.tKey));
                break;
            case Word::TName:
                values.push_back(Text(row.tName));
                break;
            case Word::EFind:
                values.push_back(Text(row.eFind));
                break;
            case Word::TFind:
                values.push_back(Text(row.tFind));
                break;
            case Word::Model:
                values.push_back(Text(row.model));
                break;
            case Word::Import:
                values.push_back(Text(row.import));
                break;
            case Word::ImportStar:
                // Only the replacement row loses Import here; the plain Import word gives it to
                // every row.
                values.push_back(Text(row.role == SlotRole::Replacement ? QString() : row.import));
                break;
            case Word::Price:
                values.push_back(AmountValue(row.price));
                break;
            case Word::Sale:
                values.push_back(AmountValue(row.sale));
                break;
            case Word::Brand:
                values.push_back(qint64{row.brandId});
                break;
            case Word::Full:
                values.push_back(Text(row.full));
                break;
            case Word::Stamp:
                values.push_back(qint64{row.stamp});
                break;
            case Word::OwnFlag:
                values.push_back(qint64{own ? 1 : 0});
                break;
            case Word::Differs:
                // Compares the amounts themselves: price 10.00 with sale 8.50 gives 1, and equal
                // amounts give 0.
                values.push_back(qint64{row.price != row.sale ? 1 : 0});
                break;
            case Word::AltFlag:
                values.push_back(qint64{row.role == SlotRole::Alternate ? 1 : 0});
                break;
        }
    }
    return values;
}

std::vector<QString> RenderPartRow(const LayoutInfo& layout, const PartRowValues& row,
                                   const Dialect& dialect) {
    std::vector<QString> literals;
    // Values keep the layout's order, and each is written with the given dialect, so yes/no words
    // follow that dialect's spelling.
    for (const QVariant& value : PartRowValuesOf(layout, row))
        literals.push_back(Literal(value, dialect));
    return literals;
}

}  // namespace velthorn::schema
