/*
 * Turns a supplier's sheet rows into price-list rows. ReadHeadingRow consumes rows up to and
 * including the heading row. ReadSupplierRow checks a data row in a fixed order and returns the
 * first rejection it meets, or else the finished ListRow. The order is: a faulty cell anywhere, an
 * empty PartNO, a hidden character in a number column, then Price, then Sale. Rejection reasons
 * come from the texts module.
 */
#include "prepare/SupplierRows.h"

#include "base/Error.h"
#include "base/Text.h"
#include "form/Texts.h"
#include "keys/FindNumbers.h"
#include "office/CellValues.h"
#include "prepare/Amounts.h"

namespace velthorn::prepare {

namespace {

// Empty texts are written as empty texts, never as nulls.
QString NotNull(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

// None falls through to the not-a-number reason along with NotANumber. The callers here pass a
// fault only after checking that it is not None.
QString AmountReason(AmountFault fault) {
    switch (fault) {
        case AmountFault::Empty:
            return texts::kRejectNoPrice;
        case AmountFault::Negative:
            return texts::kRejectNegative;
        case AmountFault::TooManyDecimals:
            return texts::kRejectTooManyDecimals;
        case AmountFault::TooLarge:
            return texts::kRejectTooLarge;
        case AmountFault::TooManyDigits:
            return texts::kRejectTooManyDigits;
        case AmountFault::NotANumber:
        case AmountFault::None:
            break;
    }
    return texts::kRejectNotANumber;
}

}  // namespace

office::SheetRow ReadHeadingRow(office::SheetRows& rows, int headingRow, const QString& file) {
    office::SheetRow row;
    // Rows are matched by their number, not counted, because numbers may skip. With heading_row=3
    // and rows 1, 2 and 5, the loop stops at 5 and raises. Once this returns, the next Next gives
    // the first row after the heading.
    while (rows.Next(row)) {
        if (row.number == headingRow) return row;
        if (row.number > headingRow) break;
    }
    throw VelthornError(
        QStringLiteral("%1 has no row %2 to take the headings from").arg(file).arg(headingRow));
}

std::variant<schema::pricelist::ListRow, Rejection> ReadSupplierRow(const office::SheetRow& row,
                                                                    const ColumnMap& columns,
                                                                    QChar decimal) {
    const auto cell = [&](ListColumn column) -> const office::SheetCell& {
        return row.at(columns.index(column));
    };
    const auto text = [&](ListColumn column) { return NotNull(TrimBlanks(cell(column).text)); };
    const auto reject = [&](ListColumn column, const QString& reason) {
        // The rejected value is the cell's raw text, untrimmed.
        return Rejection{row.number, columns.Label(column), cell(column).text, reason};
    };
    // An error value or a formula without its result, in any column: the row is not what the
    // spreadsheet meant (and a part named "#N/A" is no part).
    if (const qsizetype faulty = row.firstFaulty(); faulty >= 0) {
        const office::SheetCell& bad = row.at(faulty);
        const QString cellName = office::CellReference(faulty, row.number);
        return Rejection{row.number, columns.LabelOf(faulty), bad.text,
                         bad.kind == office::CellKind::Error
                             ? texts::RejectErrorCell(cellName, bad.text)
                             : texts::RejectNoFormulaResult(cellName)};
    }
    schema::pricelist::ListRow list;
    list.kind = text(ListColumn::Kind);
    list.partNO = text(ListColumn::PartNO);
    list.partNew = text(ListColumn::PartNew);
    // PartNew is filled in from PartNO before FPartNew is made, so FPartNew always follows the
    // number that is written.
    if (list.partNew.isEmpty()) list.partNew = list.partNO;
    list.fPartNew = NotNull(keys::MakeFindNO(list.partNew));
    list.lKind = text(ListColumn::lKind);
    list.lAtNO = text(ListColumn::lAtNO);
    list.aKind = text(ListColumn::AKind);
    list.altNO = text(ListColumn::AltNO);
    list.eName = text(ListColumn::EName);
    list.tName = text(ListColumn::TName);
    list.model = text(ListColumn::Model);
    list.import = text(ListColumn::Import);
    // The test is on the trimmed text, so a PartNO made only of blanks is rejected.
    if (list.partNO.isEmpty()) return reject(ListColumn::PartNO, texts::kRejectNoPartNO);
    // A number holding a character no one can see would be another part than the one it shows.
    const std::pair<ListColumn, const QString*> numbers[] = {
        {ListColumn::Kind, &list.kind},       {ListColumn::PartNO, &list.partNO},
        {ListColumn::PartNew, &list.partNew}, {ListColumn::lKind, &list.lKind},
        {ListColumn::lAtNO, &list.lAtNO},     {ListColumn::AKind, &list.aKind},
        {ListColumn::AltNO, &list.altNO},
    };
    // Columns are checked in the listed order, and the first hidden character found decides the
    // rejection.
    for (const auto& [column, number] : numbers) {
        if (const std::optional<HiddenCharacter> hidden = FirstHiddenCharacter(*number)) {
            return reject(column, texts::RejectHiddenCharacter(CodePointName(hidden->codePoint),
                                                               QString::number(hidden->position)));
        }
    }
    const Amount price = ReadAmount(cell(ListColumn::Price), decimal);
    // Every Price fault rejects the row, an empty cell included.
    if (price.fault != AmountFault::None)
        return reject(ListColumn::Price, AmountReason(price.fault));
    list.price = price.value;
    const Amount sale = ReadAmount(cell(ListColumn::Sale), decimal);
    // An empty Sale is accepted, and sale.value is then whatever ReadAmount gives for an empty
    // cell.
    if (sale.fault != AmountFault::None && sale.fault != AmountFault::Empty) {
        return reject(ListColumn::Sale, AmountReason(sale.fault));
    }
    list.sale = sale.value;
    return list;
}

}  // namespace velthorn::prepare
