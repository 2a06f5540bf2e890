#pragma once
// How values are written into statement text.
#include <QString>
#include <cstdint>

#include "schema/Currency.h"
#include "schema/Dialect.h"

namespace velthorn::schema {

// A text between single quotes, every quote inside doubled.
QString Quote(const QString& text);
// A number in plain decimal.
QString Num(int64_t value);
// An amount as plain decimal text (125, 99.5).
QString Amount(Currency value);
// A yes/no value in the dialect's notation.
QString YesNo(bool value, const Dialect& dialect);

}  // namespace velthorn::schema
