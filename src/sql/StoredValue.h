#pragma once
// A value as the database holds it, with its kind: a whole number, a real, a text, bytes or null.
// Read from a row as it stands and written back as it was read, it comes back the same: 100 stays
// a whole number, 100.5 a real, '100' a text.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace velthorn::sql {

class StoredValue {
  public:
    enum class Kind { Null, Integer, Real, Text, Bytes };

    StoredValue() = default;
    static StoredValue Integer(int64_t value);
    static StoredValue Real(double value);
    static StoredValue Text(const QString& text);
    static StoredValue TextUtf8(QByteArray utf8);
    static StoredValue Bytes(QByteArray bytes);
    // A value a driver read: whole numbers, reals, texts and byte arrays as such; anything else
    // by its text (an amount a server hands out as a decimal keeps its digits).
    static StoredValue FromVariant(const QVariant& value);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    int64_t integer() const { return integer_; }
    double real() const { return real_; }
    // The text's (or the bytes') own bytes; UTF-8 for a text.
    const QByteArray& bytes() const { return bytes_; }

    // The value as a statement binds it (a whole number as qint64, null as a null QVariant).
    QVariant ToVariant() const;
    // How the operator reads it: a number in plain decimal, a text as it is, null as empty.
    QString Shown() const;
    // An exact text of the value and its kind, unique to it (what a key is known by).
    QByteArray Encoded() const;
    // The same bytes, added to `out` (no value of its own made on the way).
    void AppendEncoded(QByteArray& out) const;
    // The value of an Encoded() text.
    static StoredValue Decoded(const QByteArray& encoded);

    // The same kind and the same content. A whole number and a real of equal value differ: a
    // change of kind is a change.
    friend bool operator==(const StoredValue& a, const StoredValue& b);
    friend bool operator!=(const StoredValue& a, const StoredValue& b) { return !(a == b); }

  private:
    Kind kind_ = Kind::Null;
    int64_t integer_ = 0;
    double real_ = 0;
    QByteArray bytes_;
};

}  // namespace velthorn::sql
