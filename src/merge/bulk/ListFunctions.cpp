/*
 * Implements the one-argument SQL functions that statements over an attached price list call, and
 * registers them on a SQLite handle. Texts are checked byte by byte and with a UTF-8 round trip,
 * amounts are read through Currency, and keys are built by the keys/ functions. A value the
 * program's rules would not read alike gives 0 or null rather than an SQL error, so the statement
 * can leave that row to the row reader. Also tells whether this build can attach a list and
 * whether an attached database is read-only.
 */
#include "merge/bulk/ListFunctions.h"

#include <sqlite3.h>

#include <QString>
#include <QVariant>
#include <algorithm>
#include <optional>

#include "base/Error.h"
#include "base/Text.h"
#include "keys/FindNumbers.h"
#include "schema/Currency.h"
#include "sql/NativeStatements.h"

namespace velthorn::merge {

namespace {

// The text of a value that is stored as text: valid UTF-8 without control characters (a text
// that Qt and SQLite would convert differently, or that a terminal would act on, is not plain).
std::optional<QByteArray> PlainText(sqlite3_value* value) {
    // Only values stored as text qualify; numbers and blobs are never plain text, even where they
    // would print alike.
    if (sqlite3_value_type(value) != SQLITE_TEXT) return std::nullopt;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const int size = sqlite3_value_bytes(value);
    bool ascii = true;
    for (int i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c == 0x7F) return std::nullopt;
        if (c > 0x7F) ascii = false;
    }
    // fromRawData does not copy: the result points into SQLite's buffer and is valid only while
    // the argument value lives, which is for the duration of the call.
    QByteArray text = QByteArray::fromRawData(bytes, size);
    // Non-ASCII bytes must survive a decode and re-encode unchanged; an invalid UTF-8 sequence,
    // which Qt replaces on decoding, comes back different and is refused.
    if (!ascii && QString::fromUtf8(text).toUtf8() != text) return std::nullopt;
    return text;
}

// An amount as Currency reads the value a driver hands over for it (an integer or a double).
std::optional<schema::Currency> PlainAmount(sqlite3_value* value) {
    QVariant number;
    // Text, blob and null are never amounts, even a text that spells a number.
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            number = QVariant(static_cast<qlonglong>(sqlite3_value_int64(value)));
            break;
        case SQLITE_FLOAT:
            number = QVariant(sqlite3_value_double(value));
            break;
        default:
            return std::nullopt;
    }
    try {
        return schema::Currency::FromVariant(number);
    } catch (const VelthornError&) {
        return std::nullopt;
    }
}

QString TextOf(sqlite3_value* value) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(bytes, sqlite3_value_bytes(value));
}

void ResultText(sqlite3_context* context, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is destroyed when this returns.
    sqlite3_result_text(context, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void PlainTextFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3_result_int(context, PlainText(argv[0]) ? 1 : 0);
}

void PlainNumberFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    const std::optional<QByteArray> text = PlainText(argv[0]);
    bool plain = text.has_value();
    // Plain ASCII holds no hidden character; anything else is asked of the rule itself.
    if (plain && std::any_of(text->begin(), text->end(), [](char c) { return c & 0x80; }))
        plain = !FirstHiddenCharacter(TrimBlanks(QString::fromUtf8(*text))).has_value();
    sqlite3_result_int(context, plain ? 1 : 0);
}

void PlainAmountFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    const std::optional<schema::Currency> amount = PlainAmount(argv[0]);
    // A negative amount reads as a number but still counts as not plain.
    sqlite3_result_int(context, amount && amount->units() >= 0 ? 1 : 0);
}

void UnitsFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    if (const std::optional<schema::Currency> amount = PlainAmount(argv[0]))
        sqlite3_result_int64(context, amount->units());
    else
        sqlite3_result_null(context);
}

void AmountFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    const std::optional<schema::Currency> amount = PlainAmount(argv[0]);
    if (!amount)
        sqlite3_result_null(context);
    else if (amount->whole())
        sqlite3_result_int64(context, amount->wholeValue());
    else
        sqlite3_result_double(context, amount->realValue());
}

void FindNumberFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    // Any other type is read through sqlite3_value_text, so a number's text form is what gets the
    // find number.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
    ResultText(context, keys::MakeFindNO(TextOf(argv[0])));
}

void ThaiKeyFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
    try {
        ResultText(context, keys::MakeThaiFind(TextOf(argv[0])));
    } catch (const VelthornError&) {
        sqlite3_result_null(context);
    }
}

}  // namespace

bool RegisterListFunctions(sqlite3* handle) {
    using Function = void (*)(sqlite3_context*, int, sqlite3_value**);
    const struct {
        const char* name;
        Function function;
    } functions[] = {
        {"vt_plain_text", PlainTextFunction},
        {"vt_plain_number", PlainNumberFunction},
        {"vt_plain_amount", PlainAmountFunction},
        {"vt_units", UnitsFunction},
        {"vt_amount", AmountFunction},
        {"vt_findno", FindNumberFunction},
        {"vt_thaikey", ThaiKeyFunction},
    };
    for (const auto& [name, function] : functions) {
        // Every function takes exactly one argument. The deterministic and innocuous flags let
        // SQLite use these functions where it admits only such functions.
        if (sqlite3_create_function_v2(handle, name, 1,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                       nullptr, function, nullptr, nullptr, nullptr) != SQLITE_OK) {
            // The first refusal ends the loop; functions registered before it stay on the handle.
            return false;
        }
    }
    return true;
}

bool SqliteReadsUris() {
    return sqlite3_compileoption_used("SQLITE_USE_URI") == 1;
}

bool ListsCanBeAttached() {
    return sql::NativeStatements::Available() && SqliteReadsUris();
}

bool AttachedReadOnly(sqlite3* handle, const char* schema) {
    // sqlite3_db_readonly gives -1 for a schema name that is not attached, so such a name also
    // answers false.
    return sqlite3_db_readonly(handle, schema) == 1;
}

}  // namespace velthorn::merge
