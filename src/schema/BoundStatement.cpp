/*
 * Turns bound statements into literal SQL text and builds multi-row inserts. Literal maps each
 * value kind to its SQL form, and LiteralText replaces each ? in turn with the next value's
 * literal. InsertValues writes one ? per value and appends the values in the same order, so the
 * text and the values stay aligned.
 */
#include "schema/BoundStatement.h"

#include "schema/SqlValues.h"

namespace velthorn::schema {

QString Literal(const QVariant& value, const Dialect& dialect) {
    if (!value.isValid() || value.isNull()) return QStringLiteral("NULL");
    // Currency is tested before the switch because its user type matches none of the QMetaType
    // cases below.
    if (value.userType() == qMetaTypeId<Currency>()) return Amount(value.value<Currency>());
    switch (value.typeId()) {
        case QMetaType::QString:
            return Quote(value.toString());
        case QMetaType::Bool:
            return YesNo(value.toBool(), dialect);
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return Num(value.toLongLong());
        default:
            // Any other type is written through QVariant::toString, with no quotes.
            return value.toString();
    }
}

QString LiteralText(const BoundStatement& statement, const Dialect& dialect) {
    QString text;
    text.reserve(statement.text.size() + statement.values.size() * 8);
    qsizetype next = 0;
    for (QChar c : statement.text) {
        // A ? beyond the last value is copied unchanged: "a = ? AND b = ?" with one value writes
        // the first and keeps the second.
        if (c == u'?' && next < statement.values.size()) {
            text += Literal(statement.values[next++], dialect);
        } else {
            text += c;
        }
    }
    return text;
}

BoundStatement InsertValues(const QString& table, const std::vector<QVariantList>& rows) {
    BoundStatement statement;
    QString text = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" VALUES");
    qsizetype count = 0;
    for (const QVariantList& row : rows)
        count += row.size();
    statement.values.reserve(count);
    text.reserve(text.size() + count * 3 + static_cast<qsizetype>(rows.size()) * 4);
    bool firstRow = true;
    for (const QVariantList& row : rows) {
        // Two rows of two values give "INSERT INTO t VALUES( ?, ? ),( ?, ? )". The insert has no
        // column list, so each row must hold every column, in the table's order.
        text += firstRow ? QStringLiteral("( ") : QStringLiteral(",( ");
        firstRow = false;
        for (qsizetype i = 0; i < row.size(); ++i) {
            text += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
            statement.values << row[i];
        }
        text += QStringLiteral(" )");
    }
    statement.text = text;
    return statement;
}

}  // namespace velthorn::schema
