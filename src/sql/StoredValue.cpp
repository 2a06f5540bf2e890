/*
 * Builds, converts, compares and serializes typed database values. Each factory sets the kind and
 * one payload field. FromVariant maps driver values onto those kinds, and ToVariant and Shown hand
 * them back for binding and for display. Encoded and Decoded turn a value into a one-letter kind
 * tag followed by its content and back, and AppendEncoded writes the same bytes into a caller's
 * buffer.
 */
#include "sql/StoredValue.h"

#include <charconv>

#include <QLocale>
#include <cstring>

namespace velthorn::sql {

StoredValue StoredValue::Integer(int64_t value) {
    StoredValue v;
    v.kind_ = Kind::Integer;
    v.integer_ = value;
    return v;
}

StoredValue StoredValue::Real(double value) {
    StoredValue v;
    v.kind_ = Kind::Real;
    v.real_ = value;
    return v;
}

// A text is held as its UTF-8 bytes, so Text and TextUtf8 of the same string compare equal.
StoredValue StoredValue::Text(const QString& text) {
    return TextUtf8(text.toUtf8());
}

StoredValue StoredValue::TextUtf8(QByteArray utf8) {
    StoredValue v;
    v.kind_ = Kind::Text;
    v.bytes_ = std::move(utf8);
    return v;
}

StoredValue StoredValue::Bytes(QByteArray bytes) {
    StoredValue v;
    v.kind_ = Kind::Bytes;
    v.bytes_ = std::move(bytes);
    return v;
}

StoredValue StoredValue::FromVariant(const QVariant& value) {
    // A null QVariant gives the default Null-kind value, whatever its type.
    if (value.isNull()) return {};
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::SChar:
        // Bool is stored as a whole number, so true becomes 1 and false 0.
        case QMetaType::Bool:
            return Integer(value.toLongLong());
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::UChar:
            // Unsigned kinds are read through toULongLong so their full width reaches the cast to
            // int64_t.
            return Integer(static_cast<int64_t>(value.toULongLong()));
        case QMetaType::Double:
        case QMetaType::Float:
            return Real(value.toDouble());
        case QMetaType::QByteArray:
            return Bytes(value.toByteArray());
        default:
            return Text(value.toString());
    }
}

QVariant StoredValue::ToVariant() const {
    switch (kind_) {
        case Kind::Null:
            return QVariant();
        case Kind::Integer:
            return QVariant(static_cast<qint64>(integer_));
        case Kind::Real:
            return QVariant(real_);
        case Kind::Text:
            return QVariant(QString::fromUtf8(bytes_));
        case Kind::Bytes:
            return QVariant(bytes_);
    }
    return QVariant();
}

QString StoredValue::Shown() const {
    switch (kind_) {
        case Kind::Null:
            return QString();
        case Kind::Integer:
            return QString::number(integer_);
        case Kind::Real:
            // The shortest decimal that reads back as the same real.
            return QLocale::c().toString(real_, 'g', QLocale::FloatingPointShortest);
        case Kind::Text:
            return QString::fromUtf8(bytes_);
        case Kind::Bytes:
            return QString::fromLatin1(bytes_.toHex());
    }
    return QString();
}

void StoredValue::AppendEncoded(QByteArray& out) const {
    // 24 chars hold any int64 in decimal, which takes at most 19 digits and a sign.
    char digits[24];
    switch (kind_) {
        case Kind::Null:
            out += 'n';
            return;
        case Kind::Integer: {
            out += 'i';
            const auto end =
                std::to_chars(digits, digits + sizeof digits, static_cast<long long>(integer_)).ptr;
            out.append(digits, end - digits);
            return;
        }
        case Kind::Text:
            out += 't';
            out += bytes_;
            return;
        // Real and Bytes have no fast path and append Encoded()'s text, so both routes give the
        // same bytes.
        default:
            out += Encoded();
    }
}

QByteArray StoredValue::Encoded() const {
    switch (kind_) {
        case Kind::Null:
            return QByteArrayLiteral("n");
        case Kind::Integer:
            return "i" + QByteArray::number(static_cast<qlonglong>(integer_));
        case Kind::Real: {
            // The real's own bits: exact, whatever its decimal text.
            uint64_t bits;
            // For example, 1.0 has the bits 3ff0000000000000 and is encoded as r3ff0000000000000,
            // in lowercase hex without leading zeros.
            std::memcpy(&bits, &real_, sizeof bits);
            return "r" + QByteArray::number(static_cast<qulonglong>(bits), 16);
        }
        case Kind::Text:
            // The text is not escaped: only the first byte is the tag, so Decoded takes everything
            // after it as the text.
            return "t" + bytes_;
        case Kind::Bytes:
            return "b" + bytes_.toHex();
    }
    return QByteArray();
}

StoredValue StoredValue::Decoded(const QByteArray& encoded) {
    // An empty text gives Null. The tag 'n' and any unknown tag reach the default case and give
    // Null too.
    if (encoded.isEmpty()) return {};
    const QByteArray rest = encoded.mid(1);
    switch (encoded[0]) {
        case 'i':
            return Integer(rest.toLongLong());
        case 'r': {
            // A hex text that does not parse gives 0 bits, which is the real 0.0.
            const uint64_t bits = rest.toULongLong(nullptr, 16);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return Real(value);
        }
        case 't':
            return TextUtf8(rest);
        case 'b':
            return Bytes(QByteArray::fromHex(rest));
        default:
            return {};
    }
}

bool operator==(const StoredValue& a, const StoredValue& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case StoredValue::Kind::Null:
            return true;
        case StoredValue::Kind::Integer:
            return a.integer_ == b.integer_;
        case StoredValue::Kind::Real:
            return a.real_ == b.real_;
        case StoredValue::Kind::Text:
        // The kinds already matched, so a Text and a Bytes value with the same bytes still differ.
        case StoredValue::Kind::Bytes:
            return a.bytes_ == b.bytes_;
    }
    return false;
}

}  // namespace velthorn::sql
