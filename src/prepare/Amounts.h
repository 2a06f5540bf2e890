#pragma once
// Amounts as suppliers write them: plain decimals with a decimal point (or, by their profile, a
// decimal comma) and optional grouping of thousands, in any decimal digits (Thai, Arabic-Indic,
// full-width); or a spreadsheet's number cells.
#include <QChar>

#include "office/SheetRows.h"
#include "schema/Currency.h"

namespace velthorn::prepare {

enum class AmountFault {
    None,
    Empty,
    NotANumber,  // text that is no decimal, a boolean, an error value
    Negative,
    TooManyDecimals,  // more than four decimals that are not zeros: never rounded
    TooLarge,         // beyond the currency range
    TooManyDigits,    // more than the 15 significant digits a price list keeps exactly
};

struct Amount {
    schema::Currency value;
    AmountFault fault = AmountFault::None;
};

// The amount exactly as the file gives it, or why not. Text cells: with decimal '.', ',' groups;
// with decimal ',', '.' or a blank groups; grouping only between the digits of the whole part,
// in threes. Number cells as a spreadsheet shows them (to 15 significant digits). Never rounded:
// more than four decimals, or more than the 15 significant digits that a price list and a
// product file's currency columns keep exactly, is a fault.
Amount ReadAmount(const office::SheetCell& cell, QChar decimal);

}  // namespace velthorn::prepare
