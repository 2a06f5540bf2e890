#pragma once
// Amounts as suppliers write them: plain decimals with a decimal point (or, by their profile, a
// decimal comma) and optional grouping of thousands, in any decimal digits (Thai, Arabic-Indic,
// full-width); or a spreadsheet's number cells.
#include <QChar>

#include "office/SheetRows.h"
#include "schema/Currency.h"

namespace velthorn::prepare {

enum class AmountFault { None, Empty, NotANumber, Negative, TooManyDecimals, TooLarge };

struct Amount {
    schema::Currency value;
    AmountFault fault = AmountFault::None;
};

// Text cells: with decimal '.', ',' groups; with decimal ',', '.' or a blank groups; grouping
// only between the digits of the whole part, in threes. Number cells are taken as they are,
// rounded to the nearest ten-thousandth as the currency type is.
Amount ReadAmount(const office::SheetCell& cell, QChar decimal);

}  // namespace velthorn::prepare
