#pragma once
// A statement as its shape and its values: the text with a ? for each value, and the values in
// order. The values are bound where the driver takes them, never written out and parsed back;
// their literal text is made only for the trace and for a driver that needs the statement as text.
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <vector>

#include "schema/Currency.h"
#include "schema/Dialect.h"

Q_DECLARE_METATYPE(velthorn::schema::Currency)

namespace velthorn::schema {

struct BoundStatement {
    QString text;
    QVariantList values;
};

// The values a statement carries: texts as QString (empty, never null), whole numbers as qint64,
// amounts as Currency, yes/no as bool, null as an empty QVariant.
inline QVariant AmountValue(Currency amount) {
    return QVariant::fromValue(amount);
}
// A value as a literal: a text between quotes (a quote inside doubled), numbers and amounts in
// plain decimal, yes/no in the dialect's notation, NULL.
QString Literal(const QVariant& value, const Dialect& dialect);
// The statement with its values written in: what the trace shows and a text-only driver runs.
QString LiteralText(const BoundStatement& statement, const Dialect& dialect);

// One insert of several rows into a table, each row its values in the table's column order: the
// one builder of every multi-row insert.
BoundStatement InsertValues(const QString& table, const std::vector<QVariantList>& rows);

}  // namespace velthorn::schema
